// Lays out the extension for each browser family and prints its ids:
//   node extension/build.mjs [OUT_DIR]      (default: out/extension)
// OUT_DIR/chromium: Chrome and Edge (Manifest V3, a service worker; the
// manifest's key fixes the id). OUT_DIR/firefox: the same code with the
// manifest Firefox needs (background scripts, a gecko id, no key).
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const here = path.dirname(fileURLToPath(import.meta.url));
// The names the installers register too: one file for both.
export const ids = JSON.parse(fs.readFileSync(path.join(here, "ids.json"), "utf8"));
export const geckoId = ids.firefox;
export const hostName = ids.host;

export function readManifest() {
  return JSON.parse(fs.readFileSync(path.join(here, "manifest.json"), "utf8"));
}

// Chromium's id for a manifest key: the first 32 hex digits of the SHA-256
// of the public key (DER), each digit 0-f written as a letter a-p.
export function extensionId(key) {
  const hex = crypto.createHash("sha256").update(Buffer.from(key, "base64")).digest("hex").slice(0, 32);
  return [...hex].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join("");
}

export function firefoxManifest(manifest) {
  const { key, minimum_chrome_version, background, ...rest } = manifest;
  return {
    ...rest,
    background: { scripts: [background.service_worker] },
    browser_specific_settings: { gecko: { id: geckoId, strict_min_version: "115.0" } },
  };
}

// The files a manifest names, which are all the extension needs.
export function files(manifest) {
  const named = new Set([manifest.background.service_worker]);
  for (const script of manifest.content_scripts) for (const file of script.js) named.add(file);
  return [...named];
}

export function build(out) {
  const manifest = readManifest();
  for (const [browser, written] of [["chromium", manifest], ["firefox", firefoxManifest(manifest)]]) {
    const folder = path.join(out, browser);
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder, { recursive: true });
    for (const file of files(manifest)) fs.copyFileSync(path.join(here, file), path.join(folder, file));
    fs.writeFileSync(path.join(folder, "manifest.json"), JSON.stringify(written, null, 2) + "\n");
  }
  return { chromium: path.join(out, "chromium"), firefox: path.join(out, "firefox"), id: extensionId(manifest.key) };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const built = build(path.resolve(process.argv[2] ?? path.join(here, "..", "out", "extension")));
  console.log(`${built.chromium}: id ${built.id} (native host manifest: "allowed_origins": ["chrome-extension://${built.id}/"])`);
  console.log(`${built.firefox}: id ${geckoId} (native host manifest: "allowed_extensions": ["${geckoId}"])`);
}
