// The extension's whole way, with nothing played: Debian's Chromium with the
// extension, npvistrel-relay.exe under Wine as its native messaging host (a
// small wrapper starts it, as a Windows PC starts it itself), and
// npvistrel-bridge.exe serving a pipe of the test's own. The example page
// through it: every method, every event and the live video; a 20 MiB
// result; a page of an unlisted site refused by its true origin whatever it
// claims; a page closed in the middle of a call; the bridge restarted under
// a page.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import { build, hostName } from "../../extension/build.mjs";
import { everyMethodAndEvent } from "./example-page.mjs";
import * as h from "./harness.mjs";

const within = { timeout: 180000 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const pipe = `\\\\.\\pipe\\npvistrel-extension-test-${process.pid}`;
const unlisted = "unlisted.example";
let port, bridge, pages, browser;
const made = [];

function folder(name) {
  made.push(h.tempFolder(name));
  return made.at(-1);
}

function startBridge() {
  return h.startBridge(port, { extraArgs: ["--pipe", pipe, "--max-instances", "16"] });
}

before(async () => {
  port = await h.freePort();
  bridge = startBridge();
  h.buildExamplePage();
  pages = await h.servePages();
  const built = build(folder("extension"));
  const profile = folder("profile");
  const hosts = path.join(profile, "NativeMessagingHosts");
  fs.mkdirSync(hosts, { recursive: true });
  fs.writeFileSync(path.join(hosts, `${hostName}.json`), JSON.stringify({
    name: hostName, description: "npVistrel relay", path: h.writeRelayWrapper(folder("relay"), pipe), type: "stdio",
    allowed_origins: [`chrome-extension://${built.id}/`] }));
  browser = await h.launchWithExtension(built.chromium, profile, {
    extraArgs: [`--host-resolver-rules=MAP ${unlisted} 127.0.0.1`] });
  await bridge.ready;
});

// Pages a failed test left open are closed, so that their instances do not
// count against the next test's.
const openPages = h.pagesClosedAfterEach(afterEach, () => browser.context);
const openPage = () => openPages.open();

after(async () => {
  await browser?.context.close();
  await pages?.close();
  await bridge?.stop();
  for (const f of made.splice(0)) fs.rmSync(f, { recursive: true, force: true });
});

// The page's way in: the example page, with a port where no bridge listens,
// so that only the extension can reach one.
const examplePage = (file, folderPath, noPort) =>
  `${pages.origin}/examples/page/${file}?npvistrel-port=${noPort}` +
  (folderPath ? `&folder=${encodeURIComponent(h.windowsPath(folderPath))}` : "");

describe("through the extension and the real relay", () => {
  test("the example page: every method answers, every event arrives, the video shows", within, async () => {
    const noPort = await h.freePort();
    const page = await openPage();
    const way = await everyMethodAndEvent({ page, pictures: browser.context, url: (f) => examplePage("bridge.html", f, noPort),
                                            port: noPort });
    assert.equal(way, "extension");
  });

  test("a 20 MiB result comes whole", within, async () => {
    const work = folder("big");
    const file = path.join(work, "big.bin");
    fs.writeFileSync(file, Buffer.alloc(15 << 20, 0x5a));
    const page = await openPage();
    await page.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
    const seen = await page.evaluate(async (f) => {
      const plugin = await NpVistrel.connect({ port: 1 });
      await plugin.InitDevice();
      const text = await plugin.EncodeBase64(f);
      plugin.close();
      return { way: plugin.way, length: text.length, head: text.slice(0, 8), tail: text.slice(-4) };
    }, h.windowsPath(file));
    assert.deepEqual(seen, { way: "extension", length: 4 * ((15 << 20) / 3), head: "WlpaWlpa", tail: "Wlpa" });
  });

  test("a page of an unlisted site is refused by its true origin, whatever it claims", within, async () => {
    const page = await openPage();
    const origin = `http://${unlisted}:${pages.port}`;
    const logged = h.bridgeLog().length;
    const newLines = () => h.bridgeLog().slice(logged);
    await page.goto(`${origin}/tests/bridge/pages/promise.html`);
    const seen = await page.evaluate(async () => {
      // A forged open that names an allowed origin, beside the script's own.
      window.postMessage({ npvistrel: "page", type: "open", connection: 900, origin: "http://127.0.0.1" }, "*");
      const error = await NpVistrel.connect({ way: "extension" }).then(() => null, (e) => ({ code: e.code, way: e.way }));
      return error;
    });
    assert.deepEqual(seen, { code: "refused", way: "extension" });
    for (const start = Date.now(); !newLines().some((l) => l.includes(origin) && l.includes("refused")); await sleep(200))
      assert.ok(Date.now() - start < 20000, `the bridge's log names ${origin}:\n${newLines().join("\n")}`);
    assert.deepEqual(newLines().filter((l) => l.includes("127.0.0.1")), [], "no forged origin reached it");
  });

  test("a page closed in the middle of a call leaves the bridge serving", within, async () => {
    const work = folder("midcall");
    fs.writeFileSync(path.join(work, "big.bin"), Buffer.alloc(8 << 20, 7));
    const page = await openPage();
    await page.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
    const instance = await page.evaluate(async (file) => {
      const plugin = await NpVistrel.connect({ port: 1 });
      await plugin.InitDevice();
      plugin.EncodeBase64(file);  // not awaited: the page goes meanwhile
      return plugin.instance;
    }, h.windowsPath(path.join(work, "big.bin")));
    await page.close();
    for (const start = Date.now(); !h.bridgeLog().some((l) => l.includes(`instance ${instance} destroyed`)); await sleep(200))
      assert.ok(Date.now() - start < 20000, "the closed page's instance was destroyed");
    const next = await openPage();
    await next.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
    assert.equal(await next.evaluate(async () => {
      const plugin = await NpVistrel.connect({ port: 1 });
      await plugin.InitDevice();
      return plugin.GetVersion();
    }), "3.0.47.0");
  });

  test("the bridge restarted under a connected page: it reconnects through the extension", within, async () => {
    const page = await openPage();
    await page.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
    await page.evaluate(async () => {
      window.plugin = await NpVistrel.connect({ port: 1, reconnectDelay: 500 });
      window.reconnected = new Promise((resolve) => window.plugin.addEventListener("reconnect", (e) => resolve(e.detail)));
      await window.plugin.InitDevice();
    });
    await bridge.stop();
    bridge = startBridge();
    await bridge.ready;
    const seen = await page.evaluate(async () => {
      const detail = await window.reconnected;
      return { recreated: detail.instanceRecreated, way: window.plugin.way, init: await window.plugin.InitDevice() };
    });
    assert.deepEqual(seen, { recreated: true, way: "extension", init: 0 });
  });
});
