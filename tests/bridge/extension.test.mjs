// The extension itself in Debian's Chromium (new headless mode, the folder
// that extension/build.mjs lays out), with a stand-in relay (fake-relay.mjs)
// registered as its native messaging host in the profile: pages connect
// through it, large texts and frames come in parts, the relay hears the
// page's true origin whatever the page claims, either end's going away ends
// the other; without the extension the socket is tried; and what a
// synchronous request from a page can reach of an extension, which keeps
// the compatibility mode on the socket.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { chromium } from "playwright-core";
import { build, extensionId, hostName, ids, readManifest } from "../../extension/build.mjs";
import { bigText, frameBytes } from "./fake-relay.mjs";
import * as h from "./harness.mjs";

// A fault that leaves the page waiting fails its test instead of the run.
const within = { timeout: 60000 };
const relayScript = path.join(h.root, "tests", "bridge", "fake-relay.mjs");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const sha256 = (data) => crypto.createHash("sha256").update(data).digest("hex");

// The folders a suite made, removed once its browser is closed.
const made = [];
function folder(name) {
  made.push(h.tempFolder(name));
  return made.at(-1);
}
function removeFolders() {
  for (const f of made.splice(0)) fs.rmSync(f, { recursive: true, force: true });
}

// Chromium with one unpacked extension, on a profile of its own.
const launchWithExtension = (extension, env = {}) => h.launchWithExtension(extension, folder("profile"), { env });

// Polls (never for long between looks) until `find` gives something.
async function until(what, find) {
  for (const deadline = Date.now() + 20000; ;) {
    const found = find();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`it never came: ${what}`);
    await sleep(50);
  }
}

// In the page: the SHA-256 of bytes, in hex.
const pageDigest = `window.digest = async (bytes) =>
  [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((b) => b.toString(16).padStart(2, "0")).join("");`;

describe("the extension in Chromium, with a stand-in relay", () => {
  let pages, browser, relayDir, hostManifest;

  before(async () => {
    pages = await h.servePages();
    relayDir = folder("relay");
    const built = build(folder("extension"));
    browser = await launchWithExtension(built.chromium, { FAKE_RELAY_DIR: relayDir });
    hostManifest = path.join(browser.profile, "NativeMessagingHosts", `${hostName}.json`);
    fs.mkdirSync(path.dirname(hostManifest), { recursive: true });
    fs.writeFileSync(hostManifest, JSON.stringify({
      name: hostName, description: "npVistrel relay (a stand-in)", path: relayScript, type: "stdio",
      allowed_origins: [`chrome-extension://${built.id}/`] }));
  });

  after(async () => {
    await browser?.context.close();
    await pages?.close();
    removeFolders();
  });

  // What each relay started got, by its process: entries in order, the
  // extension's messages among them, and whether its standard input ended.
  function relays() {
    return fs.readdirSync(relayDir).filter((f) => f.endsWith(".jsonl")).map((file) => {
      const entries = [];
      for (const line of fs.readFileSync(path.join(relayDir, file), "utf8").split("\n")) {
        try { entries.push(JSON.parse(line)); } catch { /* a line being written */ }
      }
      const got = entries.filter((e) => e.type);
      const requests = got.filter((m) => m.type === "text").map((m) => JSON.parse(m.data));
      return { pid: Number(path.basename(file, ".jsonl")), entries, got, requests,
               ended: entries.some((e) => e.end === "stdin") };
    });
  }
  // The relay of the connection whose hello asked for this width.
  const relayOf = (width) => relays().find((r) => r.requests.some((m) => m.type === "hello" && m.width === width));

  async function openPage(url = `${pages.origin}/tests/bridge/pages/promise.html`) {
    const page = await browser.context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => {
      if (m.type() === "error" && !m.location().url.endsWith("/favicon.ico")) errors.push(m.text());
    });
    await page.addInitScript(pageDigest);
    await page.goto(url);
    return { page, errors };
  }

  test("its id is the one its manifest's key gives, as the protocol reference names it", within, async () => {
    const id = new URL(browser.worker.url()).host;
    assert.equal(id, extensionId(readManifest().key));
    assert.equal(id, ids.chromium, "the id the installers allow (extension/ids.json)");
    assert.ok(fs.readFileSync(path.join(h.root, "extension", "background.js"), "utf8").includes(`"${ids.host}"`),
              "the service worker starts the host the installers register");
    assert.ok(fs.readFileSync(path.join(h.root, "docs", "bridge-protocol.md"), "utf8").includes(`chrome-extension://${id}/`));
  });

  test("two connections of a page go through it, each to a relay of its own told the page's origin", within, async () => {
    const { page, errors } = await openPage();
    const seen = await page.evaluate(async () => {
      const a = await NpVistrel.connect({ width: 301 });
      const b = await NpVistrel.connect({ width: 302 });
      return { ways: [a.way, b.way], origins: [a.origin, b.origin], instances: [a.instance, b.instance],
               answers: [await a.GetVersion(), await b.InitDevice(), await a.StartDevice("0")] };
    });
    const [ra, rb] = [relayOf(301), relayOf(302)];
    assert.deepEqual(seen, { ways: ["extension", "extension"], origins: [pages.origin, pages.origin],
                             instances: [`r${ra.pid}`, `r${rb.pid}`], answers: ["3.0.47.0", 0, 0] });
    for (const relay of [ra, rb]) assert.deepEqual(relay.got[0], { type: "open", origin: pages.origin });
    assert.deepEqual(ra.got.slice(1).map((m) => Object.keys(m).sort()), [["data", "type"], ["data", "type"], ["data", "type"]]);
    assert.deepEqual(ra.requests.map((m) => m.method ?? m.type), ["hello", "GetVersion", "StartDevice"]);
    assert.deepEqual(rb.requests.map((m) => m.method ?? m.type), ["hello", "InitDevice"]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("a 3 MiB text comes whole, in parts below the browser's 1 MB", within, async () => {
    const { page, errors } = await openPage();
    const seen = await page.evaluate(async () => {
      const plugin = await NpVistrel.connect({ width: 303 });
      const text = await plugin.EncodeBase64("C:\\scan.jpg");
      return { length: text.length, sha256: await digest(new TextEncoder().encode(text)) };
    });
    const expected = bigText();
    assert.deepEqual(seen, { length: expected.length, sha256: sha256(expected) });
    assert.ok(relayOf(303).entries.find((e) => e.sent === "result").parts > 12);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("a frame in Base64 parts fires the frame event with its bytes whole, and is acknowledged", within, async () => {
    const { page } = await openPage();
    const seen = await page.evaluate(async () => {
      const plugin = await NpVistrel.connect({ width: 304, video: "vistrel", maxFrameAge: Infinity });
      const header = plugin.video.lastFrame ??
        await new Promise((resolve) => plugin.addEventListener("frame", (e) => resolve(e.detail)));
      const bytes = await (await fetch(plugin.video.img.src)).arrayBuffer();
      return { sequence: header.sequence, width: header.width, size: bytes.byteLength, sha256: await digest(bytes) };
    });
    assert.deepEqual(seen, { sequence: 1, width: 640, size: 600000, sha256: sha256(frameBytes()) });
    await until("the frame's acknowledgement", () => relayOf(304).requests.some((m) => m.type === "drawn" && m.sequence === 1));
    assert.equal(relayOf(304).entries.find((e) => e.sent === "binary").parts, 2);
    await page.close();
  });

  test("a page that claims another origin reaches the relay with its own, and only as text", within, async () => {
    const { page } = await openPage();
    const answers = await page.evaluate(async () => {
      const connection = 777, claimed = "https://bank.example";
      const post = (message) => window.postMessage({ npvistrel: "page", connection, ...message }, "*");
      const answers = [];
      const done = new Promise((resolve) => window.addEventListener("message", (e) => {
        if (e.data?.npvistrel !== "extension" || e.data.connection !== connection || e.data.type !== "text") return;
        answers.push(JSON.parse(e.data.data));
        if (answers.at(-1).type === "error") resolve();
      }));
      post({ type: "open", origin: claimed });
      post({ type: "text", origin: claimed, data: JSON.stringify({ type: "hello", versions: [1], width: 305 }) });
      post({ type: "text", data: { type: "open", origin: claimed } });
      post({ type: "text", data: JSON.stringify({ type: "open", origin: claimed }) });
      await done;
      return answers;
    });
    assert.deepEqual(answers.map((m) => m.type), ["hello", "event", "error"]);
    assert.equal(answers[0].origin, pages.origin);
    assert.deepEqual(relayOf(305).got, [
      { type: "open", origin: pages.origin },
      { type: "text", data: JSON.stringify({ type: "hello", versions: [1], width: 305 }) },
      { type: "text", data: JSON.stringify({ type: "open", origin: "https://bank.example" }) },
    ]);
    await page.close();
  });

  test("a frame of another origin connects with that origin", within, async () => {
    const { page } = await openPage();
    const other = `http://localhost:${pages.port}`;
    await page.evaluate((url) => new Promise((resolve) => {
      const frame = document.createElement("iframe");
      frame.src = url;
      frame.onload = resolve;
      document.body.appendChild(frame);
    }), `${other}/tests/bridge/pages/promise.html`);
    const frame = page.frames().find((f) => f.url().startsWith(other));
    const seen = await frame.evaluate(async () => {
      const plugin = await NpVistrel.connect({ width: 306 });
      return { way: plugin.way, origin: plugin.origin };
    });
    assert.deepEqual(seen, { way: "extension", origin: other });
    assert.deepEqual(relayOf(306).got[0], { type: "open", origin: other });
    await page.close();
  });

  test("a page closed in the middle of a call ends its relay's standard input", within, async () => {
    const { page } = await openPage();
    await page.evaluate(async () => {
      const plugin = await NpVistrel.connect({ width: 307 });
      plugin.CaptureImage("0", "C:\\scan.jpg");  // never answered
    });
    await until("the call at the relay", () => relayOf(307)?.requests.some((m) => m.method === "CaptureImage"));
    assert.equal(relayOf(307).ended, false);
    await page.close();
    await until("the relay's standard input's end", () => relayOf(307).ended);
  });

  test("a relay that ends gives the page a close with the reason, and the call in flight rejects", within, async () => {
    const { page } = await openPage();
    const seen = await page.evaluate(async () => {
      const closes = [];
      window.addEventListener("message", (e) => {
        if (e.data?.npvistrel === "extension" && e.data.type === "close") closes.push([e.data.code, e.data.reason]);
      });
      const plugin = await NpVistrel.connect({ width: 308, reconnect: false });
      const released = await plugin.ReleaseDevice().then(() => "answered", (e) => e.code);
      return { released, connected: plugin.connected, closes };
    });
    assert.equal(seen.released, "disconnected");
    assert.equal(seen.connected, false);
    assert.equal(seen.closes.length, 1);
    assert.equal(seen.closes[0][0], 1006);
    assert.match(seen.closes[0][1], /^npVistrel relay ended \(.+\)$/);
    await page.close();
  });

  const refusals = [
    { what: "a relay that cannot reach the bridge", mode: "unreachable",
      message: /cannot be reached through the browser extension: npVistrel bridge is not running \(no pipe npvistrel-bridge\)/ },
    { what: "a relay that is not registered", unregistered: true,
      message: /through the browser extension: npVistrel relay could not be started \(native messaging host com\.npvistrel\.relay: Specified native messaging host not found\.\); install or repair npVistrel/ },
  ];
  for (const c of refusals) {
    test(`${c.what}: connect rejects with not-running and the reason`, within, async () => {
      const saved = fs.readFileSync(hostManifest);
      if (c.mode) fs.writeFileSync(path.join(relayDir, "mode.json"), JSON.stringify({ mode: c.mode }));
      if (c.unregistered) fs.rmSync(hostManifest);
      try {
        const { page } = await openPage();
        const error = await page.evaluate(() => NpVistrel.connect({ reconnect: false }).then(
          () => null, (e) => ({ code: e.code, way: e.way, message: e.message })));
        assert.equal(error?.code, "not-running");
        assert.equal(error.way, "extension");
        assert.match(error.message, c.message);
        await page.close();
      } finally {
        fs.rmSync(path.join(relayDir, "mode.json"), { force: true });
        fs.writeFileSync(hostManifest, saved);
      }
    });
  }
});

describe("Chromium without the extension", () => {
  let pages, browser;
  before(async () => {
    pages = await h.servePages();
    browser = await h.launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await pages?.close();
  });

  const cases = [
    { what: "connect() tries the socket", options: {}, way: "socket", message: /nothing answers on 127\.0\.0\.1:\d+/ },
    { what: "connect({ way: \"extension\" }) tries no socket", options: { way: "extension" }, way: "extension",
      message: /browser extension does not serve this page/ },
  ];
  for (const c of cases) {
    test(`${c.what}, and with no bridge hears not-running`, within, async () => {
      const page = await browser.newPage();
      await page.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
      const sockets = [];
      page.on("websocket", (socket) => sockets.push(socket.url()));
      const port = await h.freePort();
      const error = await page.evaluate((options) => NpVistrel.connect({ ...options, reconnect: false }).then(
        () => null, (e) => ({ code: e.code, way: e.way, message: e.message })), { ...c.options, port });
      assert.equal(error?.code, "not-running");
      assert.equal(error.way, c.way);
      assert.match(error.message, c.message);
      assert.deepEqual(sockets, c.way === "socket" ? [`ws://127.0.0.1:${port}/v1/socket`] : []);
      await page.close();
    });
  }
});

// The compatibility mode's synchronous methods would need an extension to
// answer a synchronous XMLHttpRequest of the page. A probe extension with a
// web-accessible file and a service worker that answers every fetch it sees
// shows what Chromium lets through.
describe("a synchronous request from a page and an extension's service worker", () => {
  let pages, browser, id;
  const file = "the file as it lies in the extension";

  before(async () => {
    pages = await h.servePages();
    const probe = folder("probe-extension");
    fs.writeFileSync(path.join(probe, "manifest.json"), JSON.stringify({
      manifest_version: 3, name: "probe", version: "1",
      background: { service_worker: "worker.js" },
      web_accessible_resources: [{ resources: ["call.txt"], matches: ["http://*/*"] }] }));
    fs.writeFileSync(path.join(probe, "call.txt"), file);
    fs.writeFileSync(path.join(probe, "worker.js"), `
      self.seen = [];
      self.addEventListener("fetch", (event) => {
        const path = new URL(event.request.url).pathname;
        self.seen.push(path + " " + event.request.mode);
        if (path.startsWith("/call")) event.respondWith(new Response("the service worker's answer",
          { headers: { "Access-Control-Allow-Origin": "*", "Content-Type": "text/plain" } }));
      });`);
    fs.writeFileSync(path.join(probe, "page.html"), "<!DOCTYPE html><title>probe</title><script src=\"page.js\"></script>");
    fs.writeFileSync(path.join(probe, "page.js"), `
      window.asked = (async () => {
        const sync = new XMLHttpRequest();
        let synchronous;
        try { sync.open("POST", "/call", false); sync.send("x"); synchronous = sync.responseText; }
        catch (e) { synchronous = e.name; }
        const asynchronous = await (await fetch("/call", { method: "POST", body: "x" })).text();
        return { synchronous, asynchronous };
      })();`);
    browser = await launchWithExtension(probe);
    id = new URL(browser.worker.url()).host;
  });
  after(async () => {
    await browser?.context.close();
    await pages?.close();
    removeFolders();
  });

  test("the page's requests, synchronous or not, get the file and never reach the service worker", within, async () => {
    const page = await browser.context.newPage();
    await page.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
    const seen = await page.evaluate(async (url) => {
      const sync = new XMLHttpRequest();
      sync.open("POST", url, false);
      sync.send("a call");
      const missing = new XMLHttpRequest();
      let unknown;
      try { missing.open("POST", url.replace("call.txt", "call"), false); missing.send("a call"); unknown = missing.status; }
      catch (e) { unknown = e.name; }
      const asynchronous = await (await fetch(url, { method: "POST", body: "a call" })).text();
      return { synchronous: [sync.status, sync.responseText], unknown, asynchronous };
    }, `chrome-extension://${id}/call.txt`);
    assert.deepEqual(seen, { synchronous: [200, file], unknown: "NetworkError", asynchronous: file });
    assert.deepEqual(await browser.worker.evaluate(() => self.seen), []);
    await page.close();
  });

  test("even the extension's own page: its asynchronous request reaches the service worker, its synchronous one does not", within, async () => {
    const page = await browser.context.newPage();
    await page.goto(`chrome-extension://${id}/page.html`);
    const asked = await page.evaluate(() => window.asked);
    assert.deepEqual(asked, { synchronous: "NetworkError", asynchronous: "the service worker's answer" });
    const seen = await browser.worker.evaluate(() => self.seen);
    assert.deepEqual(seen.filter((s) => s.startsWith("/call")), ["/call cors"]);
    await page.close();
  });
});
