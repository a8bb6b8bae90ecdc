// The page script in Debian's Chromium against a bridge scripted inside the
// page (its WebSocket and synchronous requests answered there, no Wine): the
// frame parser, the frames' credit, acknowledgements and age bound, a bridge
// that takes no acknowledgements, "busy", the Promise mode's start after
// connect(), the compatibility mode's synchronous start with the socket
// adopting its instance, and the example page on an origin that the site
// lock refuses.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { installFakeBridge } from "./fake-bridge.mjs";
import * as h from "./harness.mjs";

let pages, browser;

before(async () => {
  h.buildExamplePage();
  pages = await h.servePages();
  browser = await h.launchBrowser();
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

// A page with the fake bridge (a page of tests/bridge/pages/, or one named
// by its path from the repository's root); what the page reported of itself.
async function openPage(file, config) {
  const page = await browser.newPage();
  const reported = h.reportsOf(page);
  await page.addInitScript(installFakeBridge, { syncHello: true, takesDrawn: true, busy: 0, ...config });
  const at = file.startsWith("/") ? file : `/tests/bridge/pages/${file}`;
  await page.goto(`${pages.origin}${at}?npvistrel-port=47815`);
  return { page, reported };
}

describe("frames", () => {
  test("a binary message that is not a frame is ignored with one warning, and the next frame shows", async () => {
    const { page, reported } = await openPage("promise.html");
    const seen = await page.evaluate(async () => {
      const plugin = await NpVistrel.connect({ video: "vistrel" });
      const good = fake.frame({ sequence: 7, drawnAt: Date.now() });
      const length = (n) => { const b = new Uint8Array(40); new DataView(b.buffer).setUint32(0, n, true); return b.buffer; };
      const notJson = new Uint8Array(good.slice(0));
      notJson[5] = 0x7b;  // the header's second character: "{{"
      const malformed = {
        "empty": new ArrayBuffer(0),
        "shorter than its length field": new Uint8Array([1, 0, 0]).buffer,
        "a header length beyond the message": length(1000),
        "a header length of nothing": length(0),
        "a header that is not JSON": notJson.buffer,
        "a header whose drawnAt is not a number": fake.frame({ sequence: 8, drawnAt: "now" }),
      };
      for (const buffer of Object.values(malformed)) fake.socket().deliver(buffer);
      fake.socket().deliver(good);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { frames: plugin.video.frames, last: plugin.video.lastFrame.sequence, acknowledged: fake.acknowledged() };
    });
    assert.deepEqual(seen, { frames: 1, last: 7, acknowledged: [7] });
    assert.deepEqual(reported.errors, []);
    assert.deepEqual(reported.warnings, ["npVistrel bridge: a binary message that is not a video frame was ignored"]);
    await page.close();
  });

  const ages = [
    { what: "by default a frame older than 100 ms is dropped", options: {}, drawn: [2, 4] },
    { what: "maxFrameAge sets the bound", options: { maxFrameAge: 1000 }, drawn: [1, 2, 3, 4] },
    { what: "maxFrameAge Infinity draws every frame", options: { maxFrameAge: Infinity }, drawn: [1, 2, 3, 4, 5] },
  ];
  for (const c of ages) {
    test(`${c.what}; every frame is acknowledged, the watch asks for a credit of 2`, async () => {
      const { page, reported } = await openPage("promise.html");
      const seen = await page.evaluate(async (options) => {
        const plugin = await NpVistrel.connect({ video: "vistrel", ...options });
        const drawn = [];
        plugin.addEventListener("frame", (e) => drawn.push(e.detail.sequence));
        const now = Date.now();
        for (const [sequence, age] of [[1, 500], [2, 0], [3, 150], [4, 20], [5, 60000]])
          fake.socket().deliver(fake.frame({ sequence, drawnAt: now - age }));
        await new Promise((resolve) => setTimeout(resolve, 50));
        return { drawn, dropped: plugin.video.dropped, acknowledged: fake.acknowledged(),
                 watch: fake.sent.find((m) => m.type === "watch") };
      }, c.options);
      assert.deepEqual(seen.drawn, c.drawn);
      assert.equal(seen.dropped, 5 - c.drawn.length);
      assert.deepEqual(seen.acknowledged, [1, 2, 3, 4, 5]);
      assert.deepEqual(seen.watch, { type: "watch", video: true, credit: 2, id: seen.watch.id });
      assert.deepEqual([reported.errors, reported.warnings], [[], []]);
      await page.close();
    });
  }

  test("a bridge that takes no acknowledgements gets none after its first refusal, and its frames show", async () => {
    const { page, reported } = await openPage("promise.html", { takesDrawn: false });
    const seen = await page.evaluate(async () => {
      const plugin = await NpVistrel.connect({ video: "vistrel" });
      for (let sequence = 1; sequence <= 5; ++sequence) {
        fake.socket().deliver(fake.frame({ sequence, drawnAt: Date.now() }));
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return { frames: plugin.video.frames, acknowledged: fake.acknowledged() };
    });
    assert.deepEqual(seen, { frames: 5, acknowledged: [1] });
    assert.deepEqual(reported.errors, []);
    assert.deepEqual(reported.warnings, ["npVistrel bridge: this bridge takes no frame acknowledgements; frames come as it sends them"]);
    await page.close();
  });
});

describe("the Promise mode's start", () => {
  // The bridge has made the instance and its window when connect()
  // resolves; the first paint's event is no signal to start on.
  test("CatchInitFinishedMessage comes before connect() resolves with a video, right after it without", async () => {
    const { page, reported } = await openPage("promise.html");
    const orders = await page.evaluate(async () => {
      const run = async (options) => {
        const order = [];
        window.CatchInitFinishedMessage = () => order.push("CatchInitFinishedMessage");
        const plugin = await NpVistrel.connect(options);
        order.push("connected");
        await new Promise((resolve) => setTimeout(resolve, 50));
        plugin.close();
        return order;
      };
      return [await run({ video: "vistrel" }), await run({})];
    });
    assert.deepEqual(orders, [["CatchInitFinishedMessage", "connected"], ["connected", "CatchInitFinishedMessage"]]);
    assert.deepEqual(reported.errors, []);
    await page.close();
  });
});

describe("the example page in the compatibility mode", () => {
  test("says it goes through the bridge, and stops with the reason at an InitDevice of -6", async () => {
    const { page, reported } = await openPage("/examples/page/index.html", { answers: { InitDevice: -6 } });
    const text = await h.waitForOutput(page, (t) => t.includes("InitDevice: -6"));
    assert.match(text, /the page goes through the npVistrel bridge/);
    assert.match(text, /InitDevice: -6, this site \(http:\/\/127\.0\.0\.1:\d+\) may not use the camera: .*AllowedOrigins/);
    assert.doesNotMatch(text, /devices:/);
    assert.deepEqual(await page.evaluate(() => window.fake.posts.filter((m) => m.type === "call").map((m) => m.method)),
                     ["GetVersion", "InitDevice"], "nothing after the refusal");
    assert.deepEqual(reported.errors, []);
    await page.close();
  });
});

describe("a bridge serving as many pages as it can", () => {
  test("the Promise mode hears busy, with the limit and what to do", async () => {
    const { page } = await openPage("promise.html", { busy: 8 });
    const error = await page.evaluate(() => NpVistrel.connect({ reconnect: false }).then(
      () => null, (e) => ({ code: e.code, limit: e.limit, message: e.message })));
    assert.equal(error?.code, "busy");
    assert.equal(error.limit, 8);
    assert.match(error.message, /the 8 pages it can take at once: close another page or tab that uses the camera/);
    await page.close();
  });

  test("the compatibility mode hears busy at its start and from the element's methods", async () => {
    const { page, reported } = await openPage("legacy.html", { busy: 8 });
    const atLoad = await (await page.waitForFunction(() => window.seen.atLoad)).jsonValue();
    assert.equal(atLoad.method, "function");
    assert.match(atLoad.error, /^busy: .*the 8 pages/);
    assert.ok(reported.errors.some((e) => /close another page or tab/.test(e)), reported.errors.join("\n"));
    assert.equal(await page.evaluate(() => window.fake.sockets.length), 0, "no socket for a busy bridge");
    await page.close();
  });
});

describe("the compatibility mode's answers", () => {
  // Texts of each kind, numbers and script errors read the same from a
  // bridge that answers in the split form and from one that answers JSON.
  for (const splitAnswers of [true, false]) {
    test(`read whole from a bridge ${splitAnswers ? "that splits a text off" : "that answers JSON only"}`, async () => {
      const long = "QUJD+/".repeat(200000);
      const texts = { EncodeBase64: long, ReadIDCard: 'a "quoted"\nline\\ 王', GetDeviceDetails: "" };
      const { page, reported } = await openPage("promise.html", { splitAnswers, texts, answers: { InitDevice: -6 } });
      const seen = await page.evaluate(async () => {
        const element = document.createElement("object");
        document.body.appendChild(element);
        await NpVistrel.attach(element);
        return { long: element.EncodeBase64("C:\\a.jpg"), card: element.ReadIDCard(), empty: element.GetDeviceDetails(),
                 version: element.GetVersion(), init: element.InitDevice(), types: fake.syncAnswerTypes };
      });
      assert.equal(seen.long, long);
      assert.deepEqual({ ...seen, long: undefined, types: undefined },
                       { long: undefined, types: undefined, card: texts.ReadIDCard, empty: "", version: "3.0.47.0",
                         init: -6 });
      assert.deepEqual([...new Set(seen.types)], [splitAnswers ? "text/x-npvistrel-split; charset=utf-8"
                                                               : "application/json; charset=utf-8"]);
      assert.deepEqual(reported.errors, []);
      await page.close();
    });
  }
});

describe("the compatibility mode's start", () => {
  // NpVistrel.attach on an element put into the page: what answered during
  // the call, what came later, and what went to the bridge.
  async function attachOne(page) {
    return page.evaluate(async () => {
      const element = document.createElement("object");
      element.type = "application/Halvane";
      element.width = 320;
      element.height = 240;
      document.body.appendChild(element);
      const events = [];
      window.CatchInitFinishedMessage = () => events.push("CatchInitFinishedMessage");
      const attached = NpVistrel.attach(element);
      let during;
      try { during = { version: element.GetVersion(), events: events.length }; }
      catch (e) { during = { error: e.code }; }
      await attached;
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { during, events, version: element.GetVersion(), instance: element.npvistrel.hello.instance,
               posts: fake.posts, sent: fake.sent.filter((m) => m.type !== "drawn") };
    });
  }

  test("the methods answer at once, the first paint comes after the task, the socket adopts the instance", async () => {
    const { page, reported } = await openPage("promise.html");
    const seen = await attachOne(page);
    assert.deepEqual(seen.during, { version: "3.0.47.0", events: 0 });
    assert.deepEqual(seen.events, ["CatchInitFinishedMessage"]);
    assert.deepEqual(seen.posts[0], { type: "hello", versions: [1], width: 320, height: 240 });
    assert.deepEqual(seen.sent[0], { type: "hello", versions: [1], instance: "i1", token: "token-i1" });
    assert.deepEqual(seen.sent[1], { type: "watch", video: true, credit: 2, id: seen.sent[1].id });
    assert.equal(seen.instance, "i1");
    assert.ok(seen.posts.slice(1).every((m) => m.instance === "i1" && m.token === "token-i1"));
    assert.deepEqual([reported.errors, reported.warnings], [[], []]);
    await page.close();
  });

  test("a bridge without the synchronous hello gets the socket's own, as before", async () => {
    const { page, reported } = await openPage("promise.html", { syncHello: false });
    const seen = await attachOne(page);
    assert.deepEqual(seen.during, { error: "disconnected" });
    assert.deepEqual(seen.events, ["CatchInitFinishedMessage"]);
    assert.deepEqual(seen.sent[0], { type: "hello", versions: [1], width: 320, height: 240 });
    assert.equal(seen.version, "3.0.47.0");
    assert.deepEqual([reported.errors, reported.warnings], [[], []]);
    await page.close();
  });

  test("an instance gone before its socket came is made anew, and the calls go to the new one", async () => {
    const { page, reported } = await openPage("promise.html", { instanceGone: true });
    const seen = await attachOne(page);
    assert.deepEqual(seen.sent.filter((m) => m.type === "hello"),
                     [{ type: "hello", versions: [1], instance: "i1", token: "token-i1" },
                      { type: "hello", versions: [1], width: 320, height: 240 }]);
    assert.equal(seen.instance, "i2");
    assert.equal(seen.posts[seen.posts.length - 1].instance, "i2");
    assert.equal(reported.warnings.length, 1);
    assert.match(reported.warnings[0], /the instance was gone before its socket came/);
    assert.deepEqual(reported.errors, []);
    await page.close();
  });
});
