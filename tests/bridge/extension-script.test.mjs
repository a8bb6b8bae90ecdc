// The page script's way through the browser extension, in Debian's Chromium
// against an extension scripted inside the page: a stand-in for the content
// script answers the probe and carries each connection, over postMessage, to
// the bridge scripted in the page (fake-bridge.mjs), cutting the bridge's
// messages into parts as the relay does. The probe found and not found,
// the forced way, messages of other windows, parts joined, closes, and two
// connections of one page at once.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { installFakeBridge } from "./fake-bridge.mjs";
import * as h from "./harness.mjs";

let pages, browser;
// A fault that leaves the page waiting fails its test instead of the run.
const within = { timeout: 30000 };

before(async () => {
  pages = await h.servePages();
  browser = await h.launchBrowser();
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

// Runs in the page after the fake bridge: the extension's side of the
// page's messages. `config`: absent (no answer to the probe), textPart and
// binaryPart (the largest part, in characters; Base64 in groups of four),
// closeAtHello ({ code, reason }: the relay's close instead of the hello's
// answer). window.fake.extension has what the page posted, each
// connection's end of the bridge, and ways to send frames and closes.
function installFakeExtension(config) {
  const extension = { config, posted: [], ends: {}, parts: 0 };
  window.fake.extension = extension;
  const post = (message) => window.postMessage({ npvistrel: "extension", ...message }, "*");
  // Between characters, never inside a surrogate pair, as the relay cuts.
  const cut = (text, size) => {
    const characters = [...text];
    const parts = [];
    for (let i = 0; i < characters.length; i += size) parts.push(characters.slice(i, i + size).join(""));
    return parts.length ? parts : [""];
  };
  const base64 = (buffer) => {
    let bytes = "";
    for (const b of new Uint8Array(buffer)) bytes += String.fromCharCode(b);
    return btoa(bytes);
  };
  const send = (connection, type, parts) => parts.forEach((data, i) => {
    extension.parts++;
    post({ connection, type, data, more: i < parts.length - 1 });
  });
  extension.text = (connection, text) => send(connection, "text", cut(text, config.textPart ?? Infinity));
  extension.binary = (connection, base64Text) =>
    send(connection, "binary", cut(base64Text, (config.binaryPart ?? Infinity) / 4 * 4 || Infinity));
  extension.frame = (connection, header) => extension.binary(connection, base64(window.fake.frame(header)));
  extension.close = (connection, code, reason) => post({ connection, type: "close", code, reason });
  extension.lines = () => Object.keys(extension.ends).map(Number);
  // Waits (in tasks, a few seconds at most) for what the page's messages bring about.
  extension.until = async (predicate) => {
    for (let i = 0; i < 300 && !predicate(); ++i) await new Promise((resolve) => setTimeout(resolve, 10));
    if (!predicate()) throw new Error("it never came: " + predicate);
  };

  window.addEventListener("message", (event) => {
    const message = event.data;
    if (event.source !== window || message?.npvistrel !== "page") return;
    extension.posted.push(message);
    const connection = message.connection;
    if (message.type === "probe") {
      if (!config.absent) post({ type: "present", version: "3.0.47" });
    } else if (message.type === "open") {
      const end = new window.fake.Bridge("extension:" + connection);
      end.onmessage = ({ data }) => typeof data === "string" ? extension.text(connection, data)
                                                              : extension.binary(connection, base64(data));
      end.onclose = () => { if (extension.ends[connection] === end) extension.close(connection, 1000, ""); };
      extension.ends[connection] = end;
    } else if (message.type === "text") {
      if (config.closeAtHello && JSON.parse(message.data).type === "hello") {
        delete extension.ends[connection];
        extension.close(connection, config.closeAtHello.code, config.closeAtHello.reason);
      } else {
        extension.ends[connection]?.send(message.data);
      }
    } else if (message.type === "close") {
      const end = extension.ends[connection];
      delete extension.ends[connection];
      end?.close();
    }
  });
}

// In the page: the page script's own sockets (not the extension's ends), and
// the kinds of message it posted to the extension.
const seenInPage = () => ({
  sockets: fake.sockets.filter((s) => !s.url.startsWith("extension:")).map((s) => s.url),
  posted: (fake.extension?.posted ?? []).map((m) => m.type),
});

// promise.html with the fake bridge and, unless `extension` is null, the
// fake extension (in a browser without Uint8Array.fromBase64 when `older`);
// what the page reported of itself.
async function openPage({ bridge = {}, extension = {}, older = false } = {}) {
  const page = await browser.newPage();
  const reported = h.reportsOf(page);
  if (older) await page.addInitScript(() => { delete Uint8Array.fromBase64; });
  await page.addInitScript(installFakeBridge, { syncHello: true, takesDrawn: true, busy: 0, ...bridge });
  if (extension) await page.addInitScript(installFakeExtension, extension);
  await page.addInitScript(`window.seenInPage = ${seenInPage};`);
  await page.goto(`${pages.origin}/tests/bridge/pages/promise.html`);
  return { page, reported };
}

describe("finding the extension", () => {
  const cases = [
    { what: "an extension that answers the probe is taken", extension: {}, way: "extension",
      sockets: [], posted: ["probe", "open", "text", "text", "text", "open", "text", "text", "text"] },
    { what: "without an answer the socket is taken", extension: { absent: true }, way: "socket",
      sockets: ["ws://127.0.0.1:47815/v1/socket", "ws://127.0.0.1:47815/v1/socket"], posted: ["probe"] },
    { what: "without the extension on the page the socket is taken", extension: null, way: "socket",
      sockets: ["ws://127.0.0.1:47815/v1/socket", "ws://127.0.0.1:47815/v1/socket"], posted: [] },
  ];
  for (const c of cases) {
    test(`${c.what}; the probe is asked once for two connections`, within, async () => {
      const { page, reported } = await openPage({ extension: c.extension });
      const seen = await page.evaluate(async () => {
        const ways = [];
        for (let i = 0; i < 2; ++i) {
          const plugin = await NpVistrel.connect();
          ways.push([plugin.way, await plugin.GetVersion(), await plugin.InitDevice(), plugin.connected]);
        }
        return { ways, ...seenInPage() };
      });
      assert.deepEqual(seen.ways, [[c.way, "3.0.47.0", 0, true], [c.way, "3.0.47.0", 0, true]]);
      assert.deepEqual(seen.sockets, c.sockets);
      assert.deepEqual(seen.posted, c.posted);
      assert.deepEqual([reported.errors, reported.warnings], [[], []]);
      await page.close();
    });
  }

  test("the hello and the calls go to the extension as the protocol's JSON texts", within, async () => {
    const { page } = await openPage();
    const texts = await page.evaluate(async () => {
      const plugin = await NpVistrel.connect({ width: 320, height: 240 });
      await plugin.StartDevice("0");
      return fake.extension.posted.filter((m) => m.type === "text").map((m) => [m.connection, JSON.parse(m.data)]);
    });
    const line = texts[0][0];
    assert.equal(typeof line, "number");
    assert.deepEqual(texts, [
      [line, { type: "hello", versions: [1], width: 320, height: 240 }],
      [line, { type: "call", id: 1, method: "StartDevice", args: ["0"] }],
    ]);
    await page.close();
  });

  const forced = [
    { what: "way socket takes the socket though the extension is there", extension: {}, way: "socket",
      result: { way: "socket" }, sockets: 1, posted: [] },
    { what: "way extension without the extension fails with not-running and asks no socket",
      extension: { absent: true }, way: "extension",
      result: { code: "not-running", way: "extension", message: /browser extension does not serve this page/ },
      sockets: 0, posted: ["probe"] },
    { what: "way auto is the default", extension: {}, way: "auto", result: { way: "extension" }, sockets: 0,
      posted: ["probe", "open", "text"] },
    { what: "an unknown way is refused", extension: {}, way: "pipe",
      result: { name: "TypeError", message: /the option way is "extension", "socket" or "auto", not pipe/ },
      sockets: 0, posted: [] },
  ];
  for (const c of forced) {
    test(c.what, within, async () => {
      const { page } = await openPage({ extension: c.extension });
      const seen = await page.evaluate(async (way) => {
        const result = await NpVistrel.connect({ way }).then(
          (plugin) => ({ way: plugin.way }), (e) => ({ code: e.code, way: e.way, name: e.name, message: e.message }));
        return { result, ...seenInPage() };
      }, c.way);
      for (const [key, expected] of Object.entries(c.result)) {
        if (expected instanceof RegExp) assert.match(seen.result[key], expected);
        else assert.equal(seen.result[key], expected, key);
      }
      assert.equal(seen.sockets.length, c.sockets);
      assert.deepEqual(seen.posted, c.posted);
      await page.close();
    });
  }

  // Another window's messages are the page's to ignore: a frame posting
  // to its parent cannot pass for the extension, nor close a connection.
  test("a frame's messages that look like the extension's are not taken", within, async () => {
    const { page, reported } = await openPage({ extension: { absent: true } });
    const seen = await page.evaluate(async () => {
      const frame = document.createElement("iframe");
      document.body.appendChild(frame);
      const fromFrame = frame.contentWindow.Function("message", "parent.postMessage(message, '*')");
      const connecting = NpVistrel.connect();
      fromFrame({ npvistrel: "extension", type: "present", version: "3.0.47" });
      const plugin = await connecting;
      return { way: plugin.way, ...seenInPage() };
    });
    assert.deepEqual(seen, { way: "socket", sockets: ["ws://127.0.0.1:47815/v1/socket"], posted: ["probe"] });

    const closing = await page.evaluate(async () => {
      fake.extension.config.absent = false;
      // A fresh copy of the script that probes anew, now answered.
      const script = document.createElement("script");
      script.src = "../../../page-script/npvistrel.js";
      await new Promise((resolve) => { script.onload = resolve; document.head.appendChild(script); });
      const plugin = await NpVistrel.connect();
      const frame = document.querySelector("iframe");
      const fromFrame = frame.contentWindow.Function("message", "parent.postMessage(message, '*')");
      const line = fake.extension.lines()[0];
      fromFrame({ npvistrel: "extension", connection: line, type: "close", code: 1006, reason: "forged" });
      fromFrame({ npvistrel: "extension", connection: line, type: "text", data: "{", more: false });
      return { way: plugin.way, version: await plugin.GetVersion(), connected: plugin.connected };
    });
    assert.deepEqual(closing, { way: "extension", version: "3.0.47.0", connected: true });
    assert.deepEqual(reported.errors, []);
    await page.close();
  });
});

describe("the relay's parts", () => {
  const text = "证件 – 📷 Ünïcödé ".repeat(40);
  const textCases = [
    { what: "parts of one character", textPart: 1 },
    { what: "parts of seven characters", textPart: 7 },
    { what: "whole messages", textPart: undefined },
  ];
  for (const c of textCases) {
    test(`text in ${c.what} is joined into the message (multi-byte characters and surrogate pairs)`, within, async () => {
      const { page, reported } = await openPage({ bridge: { texts: { EncodeBase64: text } },
                                                  extension: { textPart: c.textPart } });
      const seen = await page.evaluate(async () => {
        const events = [];
        window.CatchInitFinishedMessage = () => events.push("CatchInitFinishedMessage");
        const plugin = await NpVistrel.connect();
        const value = await plugin.EncodeBase64("C:\\\\scan.jpg");
        return { value, events, parts: fake.extension.parts };
      });
      assert.equal(seen.value, text);
      assert.deepEqual(seen.events, ["CatchInitFinishedMessage"]);
      const messages = 3;  // the hello, the first paint's event, the call's result
      if (c.textPart) assert.ok(seen.parts > messages * 10, `${seen.parts} parts`);
      else assert.equal(seen.parts, messages);
      assert.deepEqual([reported.errors, reported.warnings], [[], []]);
      await page.close();
    });
  }

  const binaryCases = [
    { what: "parts of four Base64 characters", binaryPart: 4 },
    { what: "parts of 64", binaryPart: 64 },
    { what: "one part", binaryPart: undefined },
    { what: "parts of 64, in a browser without Uint8Array.fromBase64", binaryPart: 64, older: true },
  ];
  for (const c of binaryCases) {
    test(`a frame in ${c.what} is decoded into the frame a socket gives: shown, acknowledged`, within, async () => {
      const { page, reported } = await openPage({ extension: { binaryPart: c.binaryPart }, older: c.older });
      const seen = await page.evaluate(async () => {
        const plugin = await NpVistrel.connect({ video: "vistrel", maxFrameAge: Infinity });
        const line = fake.extension.lines()[0];
        const shown = new Promise((resolve) => plugin.addEventListener("frame", (e) => resolve(e.detail)));
        fake.extension.frame(line, { sequence: 41, drawnAt: Date.now() });
        const detail = await shown;
        const jpeg = new Uint8Array(await (await fetch(plugin.video.img.src)).arrayBuffer());
        const drawn = () => fake.sent.filter((m) => m.type === "drawn").map((m) => m.sequence);
        await fake.extension.until(() => drawn().length > 0);
        return { sequence: detail.sequence, width: detail.width, jpeg: [...jpeg], frames: plugin.video.frames,
                 drawn: drawn(), parts: fake.extension.parts, sockets: seenInPage().sockets };
      });
      // The bridge's ends behind the extension are the only sockets: the
      // acknowledgement went through the extension.
      assert.deepEqual({ ...seen, parts: undefined },
                       { sequence: 41, width: 640, jpeg: [0xff, 0xd8, 0xff, 0xd9], frames: 1, drawn: [41],
                         parts: undefined, sockets: [] });
      // The hello, the first paint, the watch's result, and the frame's parts.
      if (c.binaryPart) assert.ok(seen.parts > 3 + 100 / c.binaryPart, `${seen.parts} parts`);
      else assert.equal(seen.parts, 4);
      assert.deepEqual([reported.errors, reported.warnings], [[], []]);
      await page.close();
    });
  }

  for (const older of [false, true]) {
    const what = older ? ", in a browser without Uint8Array.fromBase64" : "";
    test(`a binary message that is no Base64 is ignored with the warning, and the next frame shows${what}`, within, async () => {
      const { page, reported } = await openPage({ older });
      const seen = await page.evaluate(async () => {
        const plugin = await NpVistrel.connect({ video: "vistrel", maxFrameAge: Infinity });
        const line = fake.extension.lines()[0];
        const shown = new Promise((resolve) => plugin.addEventListener("frame", (e) => resolve(e.detail.sequence)));
        fake.extension.binary(line, "not Base64!");
        fake.extension.frame(line, { sequence: 2, drawnAt: Date.now() });
        return { shown: await shown, frames: plugin.video.frames };
      });
      assert.deepEqual(seen, { shown: 2, frames: 1 });
      assert.deepEqual(reported.warnings, ["npVistrel bridge: a binary message that is not a video frame was ignored"]);
      await page.close();
    });
  }
});

describe("closes through the extension", () => {
  const beforeHello = [
    { what: "1006: the relay could not reach the bridge", close: { code: 1006, reason: "no bridge on the pipe" },
      code: "not-running", message: /cannot be reached through the browser extension: no bridge on the pipe; see / },
    { what: "1006: the relay could not be started", close: { code: 1006, reason: "npVistrel relay could not be started" },
      code: "not-running", message: /through the browser extension: npVistrel relay could not be started/ },
    { what: "1008: the bridge refused the page", close: { code: 1008, reason: "forbidden" },
      code: "refused", message: /refused this page: its origin http:\/\/127\.0\.0\.1:\d+ is not in/ },
    { what: "1002: the relay took the extension's messages for broken", close: { code: 1002, reason: "two opens" },
      code: "protocol", message: /relay refused the extension's messages: two opens/ },
    { what: "1000 and no hello", close: { code: 1000, reason: "" }, code: "disconnected",
      message: /closed the connection/ },
  ];
  for (const c of beforeHello) {
    test(`a close before the hello, ${c.what}: ${c.code}`, within, async () => {
      const { page } = await openPage({ extension: { closeAtHello: c.close } });
      const error = await page.evaluate(() => NpVistrel.connect({ reconnect: false }).then(
        () => null, (e) => ({ code: e.code, way: e.way, message: e.message })));
      assert.equal(error?.code, c.code);
      assert.equal(error.way, "extension");
      assert.match(error.message, c.message);
      await page.close();
    });
  }

  test("a busy bridge's error before its close is told as busy", within, async () => {
    const { page } = await openPage({ bridge: { busy: 8 } });
    const error = await page.evaluate(() => NpVistrel.connect({ reconnect: false }).then(
      () => null, (e) => ({ code: e.code, limit: e.limit, way: e.way })));
    assert.deepEqual(error, { code: "busy", limit: 8, way: "extension" });
    await page.close();
  });

  test("a close during a call rejects it, and the script reconnects through the extension", within, async () => {
    const { page, reported } = await openPage();
    const seen = await page.evaluate(async () => {
      const plugin = await NpVistrel.connect({ reconnectDelay: 10 });
      const first = fake.extension.lines()[0];
      const events = [];
      plugin.addEventListener("disconnect", () => events.push("disconnect"));
      const reconnected = new Promise((resolve) => plugin.addEventListener("reconnect", (e) => resolve(e.detail)));
      // The end answers after a task: the close comes first.
      const call = plugin.InitDevice().then(() => "answered", (e) => e.code);
      delete fake.extension.ends[first];
      fake.extension.close(first, 1006, "the bridge went away");
      const rejected = await call;
      const detail = await reconnected;
      const second = fake.extension.lines()[0];
      return { rejected, events, instance: [detail.previousInstance, detail.instance], lines: second !== first,
               way: plugin.way, version: await plugin.GetVersion(), sockets: seenInPage().sockets };
    });
    assert.deepEqual(seen, { rejected: "disconnected", events: ["disconnect"], instance: ["i1", "i2"], lines: true,
                             way: "extension", version: "3.0.47.0", sockets: [] });
    assert.equal(reported.warnings.length, 1);
    assert.match(reported.warnings[0], /reconnected; the plug-in instance was recreated/);
    await page.close();
  });

  test("the page's close ends its connection at the extension", within, async () => {
    const { page } = await openPage();
    const seen = await page.evaluate(async () => {
      const plugin = await NpVistrel.connect();
      const line = fake.extension.lines()[0];
      plugin.close();
      const after = await plugin.GetVersion().then(() => "answered", (e) => e.code);
      await fake.extension.until(() => fake.extension.lines().length === 0);
      return { last: fake.extension.posted.at(-1), line, open: fake.extension.lines(), connected: plugin.connected, after };
    });
    assert.deepEqual(seen.last, { npvistrel: "page", type: "close", connection: seen.line });
    assert.deepEqual([seen.open, seen.connected, seen.after], [[], false, "disconnected"]);
    await page.close();
  });
});

describe("two connections of one page at once", () => {
  test("each has its own number and instance; closing one leaves the other", within, async () => {
    const { page, reported } = await openPage({ bridge: { answers: { InitDevice: 7 } }, extension: { textPart: 3 } });
    const seen = await page.evaluate(async () => {
      const [a, b] = await Promise.all([NpVistrel.connect(), NpVistrel.connect()]);
      const answers = await Promise.all([a.GetVersion(), b.InitDevice(), a.InitDevice(), b.GetVersion()]);
      const lines = fake.extension.lines();
      const byLine = (line) => fake.extension.posted.filter((m) => m.connection === line && m.type === "text")
        .map((m) => JSON.parse(m.data)).map((m) => m.method ?? m.type);
      const posted = lines.map(byLine);
      a.close();
      return { ways: [a.way, b.way], instances: [a.instance, b.instance], answers, lines, posted,
               afterClose: [await a.GetVersion().catch((e) => e.code), await b.GetVersion()],
               open: fake.extension.lines(), connected: [a.connected, b.connected] };
    });
    assert.deepEqual(seen.ways, ["extension", "extension"]);
    assert.notEqual(seen.lines[0], seen.lines[1]);
    assert.deepEqual(seen.instances.slice().sort(), ["i1", "i2"]);
    assert.deepEqual(seen.answers, ["3.0.47.0", 7, 7, "3.0.47.0"]);
    // Which of the two was opened first is the page's; each line carries
    // only its own connection's messages.
    assert.deepEqual(seen.posted.slice().sort(),
                     [["hello", "GetVersion", "InitDevice"], ["hello", "InitDevice", "GetVersion"]]);
    assert.deepEqual(seen.afterClose, ["disconnected", "3.0.47.0"]);
    assert.equal(seen.open.length, 1);
    assert.deepEqual(seen.connected, [false, true]);
    assert.deepEqual(reported.errors, []);
    await page.close();
  });
});
