// The example pages in Debian's Chromium against npvistrel-bridge under Wine
// with the virtual camera: every method, every event and the live picture in
// the Promise mode and in the compatibility mode; a page written for the
// plug-in that looks for it at its load; pages whose main thread was held
// get the picture of now, not the frames that waited; eight pages at once; a
// page closed in the middle of a call; the camera's software crashing under
// a page; a port that never answers; the bridge restarted under a page.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import * as h from "./harness.mjs";
import { assertLivePicture, everyMethodAndEvent } from "./example-page.mjs";

// A free port, not a fixed one: a fixed port in the system's ephemeral range
// may be another test's at the moment (a doctor test's bridge on a free port).
const port = Number(process.env.BRIDGE_TEST_PORT ?? 0) || await h.freePort();
let bridge, pages, browser;

before(async () => {
  // Code page 936: the example page's paths are Chinese.
  // Eight pages that each connect twice, and room for the instances of
  // pages just closed whose sockets the bridge has not yet seen end.
  bridge = h.startBridge(port, { locale: "zh_CN.UTF-8", extraArgs: ["--max-instances", "24"] });
  h.buildExamplePage();
  pages = await h.servePages();
  browser = await h.launchBrowser();
  await bridge.ready;
});

// Pages a failed test left open are closed, so that their instances do not
// count against the next test's.
const openPages = h.pagesClosedAfterEach(afterEach, () => browser);
const openPage = () => openPages.open();

after(async () => {
  await browser?.close();
  await pages?.close();
  await bridge?.stop();
});

function pageUrl(file, folder) {
  return `${pages.origin}/examples/page/${file}?npvistrel-port=${port}` +
         (folder ? `&folder=${encodeURIComponent(h.windowsPath(folder))}` : "");
}

describe("Promise mode", () => {
  test("every method answers as the plug-in does, every event arrives, the video shows", async () => {
    const page = await openPage();
    const way = await everyMethodAndEvent({ page, pictures: browser, url: (folder) => pageUrl("bridge.html", folder), port });
    assert.equal(way, "socket", "no extension in this browser");
    await page.close();
  });

  test("a call's events arrive before its answer, and script errors reject", async () => {
    const page = await openPage();
    await page.goto(`${pages.origin}/examples/page/bridge.html?npvistrel-port=${port}`);
    const result = await page.evaluate(async (p) => {
      const order = [];
      const plugin = await NpVistrel.connect({ port: p });
      plugin.addEventListener("CatchButtonMessage", () => order.push("event"));
      await plugin.InitDevice();
      await plugin.StartDevice("0");
      await plugin.simulate({ button: 1 }).then(() => order.push("answer"));
      let error = null;
      await plugin.get("nothing").then((v) => order.push(String(v)));
      try { await plugin.set("PluginType", 1); } catch (e) { error = { code: e.code, message: e.message }; }
      plugin.close();
      return { order, error };
    }, port);
    assert.deepEqual(result.order, ["event", "answer", "undefined"]);
    assert.equal(result.error.code, "script");
    assert.match(result.error.message, /PluginType/);
    await page.close();
  });
});

describe("compatibility mode", () => {
  test("the plug-in's own example page runs unchanged on synchronous calls", async () => {
    const folder = h.tempFolder("compat");
    const page = await openPage();
    await page.goto(pageUrl("index.html", folder));
    // The page starts the camera from CatchInitFinishedMessage, as with the plug-in.
    await h.waitForOutput(page, (t) => t.includes("StartDevice: 0 (success)") && t.includes("SetDevicePara"));
    const clicks = ["capture", "base64", "face", "details", "idcard", "record-start", "record-stop",
                    "merge", "living", "finger-open", "finger-capture", "finger-match", "finger-close",
                    "multipage", "diagnostics"];
    // A second image for the merge and the face comparison.
    const second = await page.evaluate((file) => document.getElementById("vistrel").CaptureImage("0", file),
                                       h.windowsPath(path.join(folder, "scan2.jpg")));
    assert.equal(second, 0);
    for (const id of clicks) await page.click("#" + id);
    // (The diagnostics end in calling the element itself, which only a
    // plug-in can take: the page's last line there is bar's.)
    const text = await h.waitForOutput(page, (t) => t.includes("Liveness: a live person") && /bar \d+, then/.test(t));
    for (const line of ["the page goes through the npVistrel bridge", "npVistrel 3.0.47.0, devices: 1",
                        "CaptureImage: 0 (success)", "EncodeBase64: ",
                        "StartRecordingVideo: 0 (success)", "StopRecordingVideo: 0 (success)",
                        "Merge2Images: 0 (success)", "InitFingerRecognizer: 0 (success)",
                        "CaptureFinger: 0 (success)", "ReleaseFingerRecognizer done",
                        "MakeMultiPageFile: 0 (success)"])
      assert.ok(text.includes(line), `${line}\n---\n${text}`);
    assert.ok(!text.includes("EncodeBase64: could not encode"), text);
    assert.match(text, /FaceVertify: similarity \d+/);
    const [, first, then] = /bar (\d+), then (\d+)/.exec(text);
    assert.equal(Number(then), Number(first) + 5, "bar grows by 5 at every read");
    assert.match(text, /王小明|SMITH/);
    // A device button: the page's CatchButtonMessage captures, synchronously.
    await page.evaluate(() => document.getElementById("vistrel").npvistrel.send({ type: "simulate", button: 5 }));
    await h.waitForOutput(page, (t) => t.includes("Device button 5"));
    await assertLivePicture(browser, page, "#vistrel img");
    await page.close();
  });
});

describe("a page written for the plug-in", () => {
  test("finds the element's methods answering at its load, on one instance that its socket adopts", async () => {
    const page = await openPage();
    const made = () => h.bridgeLog().filter((l) => / made for /.test(l)).length;
    const before = made();
    await page.goto(`${pages.origin}/tests/bridge/pages/legacy.html?npvistrel-port=${port}`);
    const atLoad = await (await page.waitForFunction(() => window.seen.atLoad)).jsonValue();
    assert.deepEqual(atLoad, { method: "function", version: "string" });
    // The socket came for the same instance: its events and the video.
    await page.waitForFunction(() => document.getElementById("vistrel").npvistrel);
    const answers = await page.evaluate(async () => {
      const plugin = document.getElementById("vistrel");
      const answers = [plugin.InitDevice(), plugin.GetVersion(), plugin.StartDevice("0")];
      await plugin.npvistrel.send({ type: "simulate", button: 4 });
      return answers;
    });
    assert.deepEqual(answers, [0, "3.0.47.0", 0]);
    await page.waitForFunction(() => window.seen.events.includes("CatchButtonMessage 4"));
    assert.deepEqual((await page.evaluate(() => window.seen.events)).filter((e) => e === "CatchInitFinishedMessage"),
                     ["CatchInitFinishedMessage"], "the first paint once");
    assert.equal(made() - before, 1, "one instance for the page");
    await assertLivePicture(browser, page, "#vistrel img");
    await page.close();
  });
});

describe("a page whose main thread was held", () => {
  // The bridge sends a frame only while fewer than the script's credit (2)
  // are unacknowledged, and the script draws none older than maxFrameAge:
  // after the page could not take frames for a while, the few that waited
  // are dropped and the next one drawn is of now. The bound is raised from
  // its 100 ms so that a fresh frame slowed by a loaded machine is not taken
  // for one that waited through the hold (those are seconds old).
  const bound = 1000;
  const credit = 2;
  const cases = [
    { mode: "Promise", file: "promise.html", seconds: 3 },
    { mode: "Promise", file: "promise.html", seconds: 10 },
    { mode: "compatibility", file: "legacy.html", seconds: 3 },
    { mode: "compatibility", file: "legacy.html", seconds: 10 },
  ];
  for (const c of cases) {
    test(`the ${c.mode} mode, held for ${c.seconds} s (${c.mode === "Promise" ? "a busy loop" : "synchronous calls"})`, async () => {
      const page = await openPage();
      const faults = [];
      page.on("pageerror", (e) => faults.push(`page error: ${e.message}`));
      // The script's own complaints (the browser's about synchronous
      // requests on the main thread are not faults here).
      page.on("console", (m) => {
        if ((m.type() === "error" && /npvistrel\.js/.test(m.location().url)) || /^npVistrel/.test(m.text()))
          faults.push(`${m.type()}: ${m.text()}`);
      });
      await page.goto(`${pages.origin}/tests/bridge/pages/${c.file}?npvistrel-port=${port}`);
      const seen = await page.evaluate(async ({ p, compat, seconds, bound }) => {
        const until = async (holds, what) => {
          const start = Date.now();
          while (!holds()) {
            if (Date.now() - start > 20000) throw new Error(`never: ${what}`);
            await new Promise((resolve) => setTimeout(resolve, 20));
          }
        };
        let video, hold, target;
        if (compat) {
          const element = document.getElementById("vistrel");
          await until(() => element.npvistrel, "the socket");
          element.npvistrel.maxFrameAge = bound;
          element.InitDevice();
          element.StartDevice("0");
          video = () => element.npvistrel.video;
          target = element;
          // Synchronous calls, one after another: the page takes no message meanwhile.
          hold = (end) => { while (Date.now() < end) element.GetVersion(); };
        } else {
          const plugin = await NpVistrel.connect({ port: p, video: "vistrel", maxFrameAge: bound });
          await plugin.InitDevice();
          await plugin.StartDevice("0");
          video = () => plugin.video;
          target = plugin;
          hold = (end) => { while (Date.now() < end) { /* busy */ } };
        }
        // A frame's age when the page took it, which decided its drawing.
        const drawn = [];
        target.addEventListener(compat ? "npvistrel:frame" : "frame", (e) => {
          drawn.push({ age: e.detail.receivedAt - e.detail.drawnAt, at: Date.now(), dropped: video().dropped });
        });
        await until(() => drawn.length >= 10, "frames drawn");
        const end = Date.now() + seconds * 1000;
        hold(end);
        const heldUntil = Date.now();
        const droppedThen = video().dropped;
        await until(() => drawn.some((f) => f.at >= heldUntil), "a frame drawn after the hold");
        const first = drawn.find((f) => f.at >= heldUntil);
        return { ages: drawn.map((f) => f.age), first, droppedAfterHold: first.dropped - droppedThen };
      }, { p: port, compat: c.mode === "compatibility", seconds: c.seconds, bound });
      assert.deepEqual(faults, []);
      const old = seen.ages.filter((age) => age > bound);
      assert.deepEqual(old, [], `no frame drawn older than ${bound} ms (of ${seen.ages.length})`);
      assert.ok(seen.first.age <= bound, `the first frame after the hold is ${seen.first.age} ms old`);
      // Frames did wait for the page, and no more than the credit's.
      assert.ok(seen.droppedAfterHold >= 1 && seen.droppedAfterHold <= credit,
                `${seen.droppedAfterHold} frames dropped before the first one drawn after the hold`);
      await page.close();
    });
  }
});

describe("many pages", () => {
  test("eight pages at once keep their own instance and events", async () => {
    const opened = await Promise.all(Array.from({ length: 8 }, async () => {
      const page = await openPage();
      await page.goto(`${pages.origin}/examples/page/bridge.html?npvistrel-port=${port}`);
      await h.waitForOutput(page, (t) => t.includes("connected"));
      return page;
    }));
    const results = await Promise.all(opened.map((page, i) => page.evaluate(async ({ p, i }) => {
      const plugin = await NpVistrel.connect({ port: p });
      const events = [];
      plugin.addEventListener("CatchInitFinishedMessage", () => events.push("init"));
      const values = [];
      for (let k = 0; k < 20; ++k) values.push(await plugin.foo(i, k));
      const version = await plugin.GetVersion();
      const instance = plugin.instance;
      plugin.close();
      return { instance, version, undefinedAnswers: values.filter((v) => v === undefined).length };
    }, { p: port, i })));
    assert.equal(new Set(results.map((r) => r.instance)).size, 8, "eight instances");
    for (const r of results) assert.equal(r.undefinedAnswers, 20);
    // Each page got its own first paint.
    for (const page of opened) assert.ok((await page.textContent("#output")).includes("event CatchInitFinishedMessage"));
    await Promise.all(opened.map((page) => page.close()));
  });

  test("a page closed in the middle of a call leaves the bridge serving", async () => {
    const folder = h.tempFolder("midcall");
    fs.writeFileSync(path.join(folder, "big.bin"), Buffer.alloc(8 << 20, 7));
    const page = await openPage();
    await page.goto(`${pages.origin}/examples/page/bridge.html?npvistrel-port=${port}`);
    await h.waitForOutput(page, (t) => t.includes("connected"));
    const closing = page.evaluate(async ({ p, file }) => {
      const plugin = await NpVistrel.connect({ port: p });
      await plugin.InitDevice();
      plugin.EncodeBase64(file);  // not awaited: the page goes meanwhile
      return plugin.instance;
    }, { p: port, file: h.windowsPath(path.join(folder, "big.bin")) });
    const instance = await closing;
    await page.close();
    const next = await openPage();
    await next.goto(`${pages.origin}/examples/page/bridge.html?npvistrel-port=${port}`);
    const version = await next.evaluate(async (p) => {
      const plugin = await NpVistrel.connect({ port: p });
      await plugin.InitDevice();
      return plugin.GetVersion();
    }, port);
    assert.equal(version, "3.0.47.0");
    const start = Date.now();
    while (!h.bridgeLog().some((l) => l.includes(`instance ${instance} destroyed`))) {
      assert.ok(Date.now() - start < 20000, "the closed page's instance was destroyed");
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    await next.close();
  });

  test("the camera's software crashed under a connected page: the call rejects, the page hears why and starts again", async () => {
    const page = await openPage();
    await page.goto(`${pages.origin}/examples/page/bridge.html?npvistrel-port=${port}`);
    await h.waitForOutput(page, (t) => t.includes("connected"));
    const seen = await page.evaluate(async (p) => {
      const plugin = await NpVistrel.connect({ port: p, reconnectDelay: 200 });
      const reconnected = new Promise((resolve) => plugin.addEventListener("reconnect", (e) => resolve(e.detail)));
      await plugin.InitDevice();
      await plugin.simulate({ fault: "crash", operation: "Qel_GetDeviceCount" });
      const failed = await plugin.GetDeviceCount().then(() => "answered", (e) => ({ code: e.code, message: e.message }));
      const detail = await reconnected;
      return { failed, detail, init: await plugin.InitDevice() };
    }, port);
    assert.equal(seen.failed.code, "restarted");
    assert.match(seen.failed.message, /crashed \(exception 0xC0000005\)/);
    assert.equal(seen.detail.restartedAfter, "crash");
    assert.equal(seen.detail.instanceRecreated, true);
    assert.equal(seen.init, 0, "the new instance starts again");
    await page.close();
  });

  test("connect gives up on a port that takes the connection and never answers", async () => {
    // A listener that accepts and says nothing, as a stuck program would.
    const held = new Set();
    const silent = net.createServer((socket) => held.add(socket));
    await new Promise((resolve) => silent.listen(0, "127.0.0.1", resolve));
    const page = await openPage();
    try {
      await page.goto(`${pages.origin}/examples/page/bridge.html?npvistrel-port=${port}`);
      const outcome = await page.evaluate(async (p) => {
        const start = Date.now();
        const code = await NpVistrel.connect({ port: p, timeout: 1500 }).then(() => "connected", (e) => e.code);
        return { code, took: Date.now() - start };
      }, silent.address().port);
      assert.equal(outcome.code, "timeout");
      assert.ok(outcome.took >= 1400 && outcome.took < 10000, `gave up after ${outcome.took} ms`);
    } finally {
      for (const socket of held) socket.destroy();
      await new Promise((resolve) => silent.close(resolve));
    }
  });

  test("the bridge restarted under a connected page: it reconnects with a new instance", async () => {
    const page = await openPage();
    await page.goto(`${pages.origin}/examples/page/bridge.html?npvistrel-port=${port}`);
    await h.waitForOutput(page, (t) => t.includes("connected"));
    await bridge.stop();
    const during = await page.evaluate(async (p) => {
      window.__plugin = await NpVistrel.connect({ port: p, reconnectDelay: 500 }).catch((e) => e.code);
      return typeof window.__plugin === "string" ? window.__plugin : "connected";
    }, port);
    assert.equal(during, "not-running");
    bridge = h.startBridge(port, { locale: "zh_CN.UTF-8", extraArgs: ["--max-instances", "16"] });
    await bridge.ready;
    const text = await h.waitForOutput(page, (t) => t.includes("reconnected: the plug-in instance was recreated"), 60000);
    assert.ok(text);
    const answer = await page.evaluate(async (p) => {
      const plugin = await NpVistrel.connect({ port: p });
      return plugin.InitDevice();
    }, port);
    assert.equal(answer, 0);
    await page.close();
  });
});
