// The extension's Firefox build on its whole way: Debian's Firefox ESR with
// the extension in its profile, npvistrel-relay.exe under Wine as its native
// messaging host (found under $HOME as Firefox looks for it on Linux), and
// npvistrel-bridge.exe serving a pipe of the test's own. A page reaches the
// camera only through the extension (no bridge on its port): a call, an
// event, a 20 MiB result and the live video; a page of an unlisted site is
// refused by its true origin whatever it claims. Firefox's way to the port
// works too: the Promise mode on the socket, and a page written for the
// plug-in in the compatibility mode (synchronous requests, the socket after).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { build, geckoId, hostName } from "../../extension/build.mjs";
import { launchFirefox, prepareProfile } from "./firefox.mjs";
import * as h from "./harness.mjs";

const within = { timeout: 180000 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const pipe = `\\\\.\\pipe\\npvistrel-firefox-test-${process.pid}`;
const unlisted = "unlisted.example";
let bridge, bridgePort, pages, firefox, work;

before(async () => {
  work = h.tempFolder("firefox");
  bridgePort = await h.freePort();
  bridge = h.startBridge(bridgePort, { extraArgs: ["--pipe", pipe] });
  pages = await h.servePages();
  const built = build(path.join(work, "extension"));
  const home = path.join(work, "home");
  const hosts = path.join(home, ".mozilla", "native-messaging-hosts");
  fs.mkdirSync(hosts, { recursive: true });
  const wrapper = h.writeRelayWrapper(work, pipe);
  fs.writeFileSync(path.join(hosts, `${hostName}.json`), JSON.stringify({
    name: hostName, description: "npVistrel relay", path: wrapper, type: "stdio", allowed_extensions: [geckoId] }));
  const profile = path.join(work, "profile");
  prepareProfile(profile, built.firefox, geckoId, { "network.dns.localDomains": unlisted });
  firefox = await launchFirefox(profile, { home });
  await bridge.ready;
});

after(async () => {
  await firefox?.close();
  await pages?.close();
  await bridge?.stop();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

describe("Firefox through the extension and the real relay", () => {
  test("a page's calls, an event, a 20 MiB result and the live video", within, async () => {
    const file = path.join(work, "big.bin");
    fs.writeFileSync(file, Buffer.alloc(15 << 20, 0x5a));
    await firefox.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
    const seen = await firefox.evaluate(`(async (file) => {
      const plugin = await NpVistrel.connect({ port: 1, video: "vistrel", width: 320, height: 240 });
      const frames = [];
      plugin.addEventListener("frame", (e) => frames.push(e.detail.width + "x" + e.detail.height));
      const button = new Promise((resolve) => plugin.addEventListener("CatchButtonMessage", (e) => resolve(e.detail.args)));
      const init = await plugin.InitDevice();
      const version = await plugin.GetVersion();
      const start = await plugin.StartDevice("0");
      await plugin.simulate({ button: 3 });
      const text = await plugin.EncodeBase64(file);
      for (const until = Date.now() + 20000; frames.length < 3 && Date.now() < until;)
        await new Promise((resolve) => setTimeout(resolve, 100));
      plugin.close();
      return { way: plugin.way, init, version, start, button: await button, length: text.length,
               ends: text.slice(0, 8) + text.slice(-4), frames: frames.length >= 3 ? frames[2] : frames };
    })(${JSON.stringify(h.windowsPath(file))})`);
    assert.deepEqual(seen, { way: "extension", init: 0, version: "3.0.47.0", start: 0, button: [3],
                             length: 4 * ((15 << 20) / 3), ends: "WlpaWlpaWlpa", frames: "320x240" });
  });

  test("the port's way: the Promise mode on the socket, and a page written for the plug-in", within, async () => {
    await firefox.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
    const promise = await firefox.evaluate(`(async () => {
      const plugin = await NpVistrel.connect({ port: ${bridgePort}, way: "socket" });
      const seen = { way: plugin.way, init: await plugin.InitDevice(), version: await plugin.GetVersion() };
      plugin.close();
      return seen;
    })()`);
    assert.deepEqual(promise, { way: "socket", init: 0, version: "3.0.47.0" });
    await firefox.goto(`${pages.origin}/tests/bridge/pages/legacy.html?npvistrel-port=${bridgePort}`);
    const legacy = await firefox.evaluate(`(async () => {
      for (const until = Date.now() + 20000; !(window.seen.atLoad && document.getElementById("vistrel").npvistrel) &&
           Date.now() < until;) await new Promise((resolve) => setTimeout(resolve, 100));
      const plugin = document.getElementById("vistrel");
      const answers = [plugin.InitDevice(), plugin.GetVersion(), plugin.StartDevice("0")];
      await plugin.npvistrel.send({ type: "simulate", button: 4 });
      for (const until = Date.now() + 20000; !window.seen.events.includes("CatchButtonMessage 4") && Date.now() < until;)
        await new Promise((resolve) => setTimeout(resolve, 100));
      return { atLoad: window.seen.atLoad, answers, events: window.seen.events };
    })()`);
    assert.deepEqual(legacy.atLoad, { method: "function", version: "string" });
    assert.deepEqual(legacy.answers, [0, "3.0.47.0", 0]);
    assert.ok(legacy.events.includes("CatchButtonMessage 4"), legacy.events.join(", "));
  });

  test("a page of an unlisted site is refused by its true origin, whatever it claims", within, async () => {
    const origin = `http://${unlisted}:${pages.port}`;
    const logged = h.bridgeLog().length;
    const newLines = () => h.bridgeLog().slice(logged);
    await firefox.goto(`${origin}/tests/bridge/pages/promise.html`);
    const seen = await firefox.evaluate(`(async () => {
      window.postMessage({ npvistrel: "page", type: "open", connection: 900, origin: "http://127.0.0.1" }, "*");
      return NpVistrel.connect({ way: "extension" }).then(() => null, (e) => ({ code: e.code, way: e.way }));
    })()`);
    assert.deepEqual(seen, { code: "refused", way: "extension" });
    for (const start = Date.now(); !newLines().some((l) => l.includes(origin) && l.includes("refused")); await sleep(200))
      assert.ok(Date.now() - start < 20000, `the bridge's log names ${origin}:\n${newLines().join("\n")}`);
    assert.deepEqual(newLines().filter((l) => l.includes("127.0.0.1")), [], "no forged origin reached it");
  });
});
