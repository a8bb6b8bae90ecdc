// What the bridge's browser tests share: the bridge under Wine, a web server
// for the pages on the loopback interface, and Debian's Chromium driven by
// playwright-core (never a browser of its own).
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
export const build = path.resolve(process.env.VISTREL_BUILD ?? path.join(root, "build"));
export const prefix = path.join(build, "wineprefix");

// A Linux path as Wine's Z: drive shows it.
export function windowsPath(linuxPath) {
  return "Z:" + path.resolve(linuxPath).replace(/\//g, "\\");
}

export function tempFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `npvistrel-${name}-`));
}

// The native messaging host a test's browser starts: a small script in
// `folder` that runs the real npvistrel-relay.exe under Wine, told `pipe`,
// as a Windows PC starts the relay itself. Its path.
export function writeRelayWrapper(folder, pipe, locale = "en_US.UTF-8") {
  const wrapper = path.join(folder, "npvistrel-relay.sh");
  fs.writeFileSync(wrapper, `#!/bin/sh\nexport NPVISTREL_PIPE='${pipe}'\nexec '${path.join(root, "tests", "wine-run")}' ` +
                            `'${prefix}' '${locale}' '${path.join(build, "bin", "npvistrel-relay.exe")}' "$@"\n`,
                   { mode: 0o755 });
  return wrapper;
}

// Starts npvistrel-bridge.exe on `port`; resolves once it listens.
export function startBridge(port, { locale = "en_US.UTF-8", extraArgs = [], env = {} } = {}) {
  const child = spawn(path.join(root, "tests", "wine-run"),
    [prefix, locale, path.join(build, "bin", "npvistrel-bridge.exe"), "--port", String(port), ...extraArgs],
    { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the bridge did not start in time:\n${output}`)), 60000);
    child.stdout.on("data", (chunk) => {
      output += chunk;
      if (/listening on 127\.0\.0\.1:/.test(output)) { clearTimeout(timer); resolve(); }
    });
    child.stderr.on("data", (chunk) => { output += chunk; });
    exited.then((code) => { clearTimeout(timer); reject(new Error(`the bridge exited (${code}):\n${output}`)); });
  });
  return {
    child, ready, exited,
    output: () => output,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      await exited;
    },
  };
}

// The lines of the bridge's own log (all days), from the prefix's profile.
export function bridgeLog() {
  const users = path.join(prefix, "drive_c", "users");
  let text = "";
  for (const user of fs.readdirSync(users)) {
    const folder = path.join(users, user, "npVistrelLog");
    if (!fs.existsSync(folder)) continue;
    for (const file of fs.readdirSync(folder).filter((f) => /^bridge-\d{8}\.log$/.test(f)).sort())
      text += fs.readFileSync(path.join(folder, file), "utf8");
  }
  return text.split(/\r?\n/).filter((line) => line !== "");
}

// The resident memory of the bridge listening on `port`, in bytes: Wine
// runs the program as a Linux process whose command line names it.
export function bridgeRss(port) {
  let most = 0;
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    let command;
    try { command = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1"); } catch { continue; }
    if (!command.includes("npvistrel-bridge.exe") || !command.includes(String(port))) continue;
    const status = fs.readFileSync(`/proc/${pid}/status`, "latin1");
    most = Math.max(most, Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0) * 1024);
  }
  return most;
}

// Compiles the example page's script (examples/page/out/, as its index.html
// expects) with the pinned TypeScript compiler.
export function buildExamplePage() {
  execFileSync(process.execPath, [path.join(root, "node_modules", "typescript", "bin", "tsc"), "-p",
                                  path.join(root, "examples", "page")], { stdio: "inherit" });
}

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                ".mjs": "text/javascript; charset=utf-8", ".css": "text/css" };

// A certificate of its own for `name` (openssl), for pages served over https.
function selfSignedCertificate(name) {
  const folder = tempFolder("tls");
  const key = path.join(folder, "key.pem");
  const cert = path.join(folder, "cert.pem");
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                           "-days", "2", "-subj", `/CN=${name}`, "-addext", `subjectAltName=DNS:${name}`],
               { stdio: "ignore" });
  return { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
}

// A port of 127.0.0.1 where nothing listens (it did a moment ago).
export async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Serves the repository's files (examples/, page-script/, tests/) on
// 127.0.0.1; with `tls` ({ name }), over https with a certificate of that
// name (the browser then needs --ignore-certificate-errors).
export async function servePages({ tls } = {}) {
  const serve = (request, response) => {
    const url = new URL(request.url, "http://x");
    const file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  };
  const server = tls ? https.createServer(selfSignedCertificate(tls.name), serve) : http.createServer(serve);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { port: server.address().port,
           origin: `${tls ? "https" : "http"}://127.0.0.1:${server.address().port}`,
           close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }) };
}

export function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch { /* the next name */ }
  }
  throw new Error("no chromium on PATH: scripts/setup installs Debian's");
}

// Headless Chromium; `hostRules` maps names to addresses (for pages of
// another origin served here); `extraArgs`, more switches.
export async function launchBrowser({ hostRules, extraArgs = [] } = {}) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  if (hostRules) args.push(`--host-resolver-rules=${hostRules}`);
  args.push(...extraArgs);
  return chromium.launch({ executablePath: chromiumPath(), args });
}

// Pages opened through `open()` in a browser or context that `opener` gives,
// each closed after its test (a test that failed may leave one open).
export function pagesClosedAfterEach(afterEach, opener) {
  const open = new Set();
  afterEach(async () => {
    await Promise.all([...open].map((page) => page.close()));
  });
  return {
    async open() {
      const page = await opener().newPage();
      open.add(page);
      page.once("close", () => open.delete(page));
      return page;
    },
  };
}

// What a page reports of itself from now on: its uncaught errors and the
// errors and warnings of its console (a missing favicon aside).
export function reportsOf(page) {
  const reported = { errors: [], warnings: [] };
  page.on("pageerror", (e) => reported.errors.push(e.message));
  page.on("console", (m) => {
    if (m.location().url.endsWith("/favicon.ico")) return;
    if (m.type() === "error") reported.errors.push(m.text());
    if (m.type() === "warning") reported.warnings.push(m.text());
  });
  return reported;
}

// Waits until `predicate(text of #output)` holds; fails with the text.
export async function waitForOutput(page, predicate, timeout = 60000) {
  const start = Date.now();
  for (;;) {
    const text = await page.textContent("#output");
    if (predicate(text)) return text;
    if (Date.now() - start > timeout) throw new Error(`the page's output never matched:\n${text}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Chromium (the new headless mode, which loads extensions) with the one
// unpacked extension in `extension`, on the profile folder `profile`;
// resolves once the extension's service worker runs. Native messaging hosts
// are registered in <profile>/NativeMessagingHosts/.
export async function launchWithExtension(extension, profile, { env = {}, extraArgs = [] } = {}) {
  const args = [`--load-extension=${extension}`, `--disable-extensions-except=${extension}`, "--disable-gpu",
                "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, ignoreDefaultArgs: ["--disable-extensions"], args,
    env: { ...process.env, ...env } });
  const worker = context.serviceWorkers()[0] ?? await context.waitForEvent("serviceworker");
  return { context, worker, profile };
}
