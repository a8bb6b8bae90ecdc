// The bridge's benchmark: npvistrel-bridge.exe and bench_bridge_echo.exe
// under Wine, a page of ours on 127.0.0.1 in Debian's headless Chromium,
// every figure a ratio against a baseline between the same two ends in the
// same run (see bench/CMakeLists.txt). Started by bench/bridge/run.
//   node bench/bridge/bridge-bench.mjs [LOCALE...]
// Exit code 1 when a goal is missed, 2 when it could not measure.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import { build as buildExtension, geckoId, hostName } from "../../extension/build.mjs";
import { launchFirefox, prepareProfile } from "../../tests/bridge/firefox.mjs";
import * as h from "../../tests/bridge/harness.mjs";
import { openRawSocket } from "../../tests/bridge/rawsocket.mjs";

const codePages = { "en_US.UTF-8": 1252, "zh_CN.UTF-8": 936 };
const locales = process.argv.length > 2 ? process.argv.slice(2) : ["en_US.UTF-8", "zh_CN.UTF-8"];
// BRIDGE_BENCH_PARTS=page,raw,restart,video,compat,extension,firefox (all by default) runs only those.
const parts = new Set((process.env.BRIDGE_BENCH_PARTS ?? "page,raw,restart,video,compat,extension,firefox").split(","));
const base64Length = 20 << 20;  // what EncodeBase64 of a 15 MiB file gives
const goals = { roundTrip: 1.2, bigResult: 2, framesPerSecond: 25, bigCall: 2, restartSeconds: 2,
                largeVideoDelay95: 50, compatCall: 1.5, compatBigResult: 2,
                extensionCall: 4, extensionBigResult: 2 };
// What a page that asks for 20 MiB answers and reads none may add to the
// bridge (docs/bridge-protocol.md, "Limits": four such answers wait at most,
// plus what making one takes).
const unreadAnswersBound = 160;
let allMet = true;

// The Wine processes started here go with this process, however it ends:
// left behind, they would keep the prefix's Wine server, and its desktop,
// for whatever runs next in the prefix.
const started = new Set();
process.on("exit", () => { for (const child of started) child.kill("SIGKILL"); });
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, () => process.exit(2));

function report(what, figure, goal, atLeast = false) {
  const met = atLeast ? figure >= goal : figure <= goal;
  allMet &&= met;
  console.log(`  ${what.padEnd(62)} ${figure.toFixed(3).padStart(7)} (goal ${atLeast ? ">=" : "<="} ` +
              `${goal.toFixed(2)}) ${met ? "met" : "MISSED"}`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function startEcho(port, oneThreadPort, locale) {
  const child = spawn(path.join(h.root, "tests", "wine-run"),
    [h.prefix, locale, path.join(h.build, "bin", "bench_bridge_echo.exe"), "--port", String(port),
     "--one-thread-port", String(oneThreadPort)],
    { stdio: ["ignore", "pipe", "pipe"] });
  started.add(child);
  let output = "";
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the echo end did not start:\n${output}`)), 60000);
    child.stdout.on("data", (chunk) => {
      output += chunk;
      if (/listening on 127\.0\.0\.1:/.test(output)) { clearTimeout(timer); resolve(); }
    });
    child.stderr.on("data", (chunk) => { output += chunk; });
    exited.then((code) => { clearTimeout(timer); reject(new Error(`the echo end exited (${code}):\n${output}`)); });
  });
  return {
    ready,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      await exited;
    },
  };
}

// The benchmark's page and npvistrel.js. Cross-origin isolated, so that the
// page's clock reads to microseconds rather than to a tenth of a millisecond.
async function servePage() {
  const files = {
    "/bench/bridge/page.html": "text/html; charset=utf-8",
    "/bench/bridge/page.js": "text/javascript; charset=utf-8",
    "/page-script/npvistrel.js": "text/javascript; charset=utf-8",
  };
  const server = http.createServer((request, response) => {
    const { pathname } = new URL(request.url, "http://x");
    if (!(pathname in files)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": files[pathname], "Cache-Control": "no-store",
                              "Cross-Origin-Opener-Policy": "same-origin",
                              "Cross-Origin-Embedder-Policy": "require-corp" });
    fs.createReadStream(path.join(h.root, pathname)).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}/bench/bridge/page.html`,
           close: () => new Promise((resolve) => server.close(resolve)) };
}

// Runs `work` against a bridge and an echo end of its own, started afresh.
async function withEnds(locale, work, bridgeArgs = []) {
  const [bridgePort, echoPort, oneThreadPort] = [await freePort(), await freePort(), await freePort()];
  const bridge = h.startBridge(bridgePort, { locale, extraArgs: bridgeArgs });
  started.add(bridge.child);
  const echo = startEcho(echoPort, oneThreadPort, locale);
  try {
    await Promise.all([bridge.ready, echo.ready]);
    return await work({ bridgePort, echoPort, oneThreadPort });
  } finally {
    await Promise.all([bridge.stop(), echo.stop()]);
  }
}

function middle(values) {
  return [...values].sort((a, b) => a - b)[values.length >> 1];
}

const us = (ms) => `${(ms * 1000).toFixed(0)} us`;

async function measure(browser, pageUrl, locale, file) {
  console.log(`bridge, code page ${codePages[locale] ?? "?"} (${locale})`);
  const page = await browser.newPage();
  try {
    await page.goto(pageUrl);

    // In rounds, each with ends of their own: now and then a process of
    // either end runs all its life at about half the speed of the others
    // (its network thread wakes slowly), and one such process must not
    // decide the figure.
    const rounds = [];
    for (let round = 1; round <= 3; ++round) {
      const trips = await withEnds(locale, ({ bridgePort, echoPort, oneThreadPort }) => page.evaluate(
        (o) => window.bench.roundTrips(o),
        { port: bridgePort, echoPort, oneThreadPort, blocks: 10, perBlock: 100, warmUp: 100 }));
      if (trips.version !== "3.0.47.0") throw new Error(`GetVersion gave ${JSON.stringify(trips.version)}`);
      console.log(`  GetVersion round trip, round ${round}: bridge ${us(trips.bridge)}, bare echo ${us(trips.bare)}, ` +
                  `echo by way of a window thread ${us(trips.handedOver)}, ` +
                  `by way of a second process ${us(trips.processHop)}, served by a window thread as the ` +
                  `bridge's ${us(trips.oneThread)} (as a call, posted work answering in place: ` +
                  `${us(trips.oneThreadPosted)}) ` +
                  `(median of ${trips.calls} each` +
                  `${trips.isolated ? "" : "; the page's clock reads to 0.1 ms only"})`);
      rounds.push(trips);
    }
    report("GetVersion through the bridge / bare WebSocket echo (middle round)",
           middle(rounds.map((t) => t.bridge / t.bare)), goals.roundTrip);
    console.log(`  two thread hand-overs alone (the echo by way of a window thread, the network on a thread of its own): ` +
                `${middle(rounds.map((t) => t.handedOver / t.bare)).toFixed(3)} times the bare echo`);
    console.log(`  a hop to a second process and back (a named pipe on the network thread's own loop): ` +
                `${middle(rounds.map((t) => t.processHop / t.bare)).toFixed(3)} times the bare echo`);
    console.log(`  the socket served by a window thread as the bridge's (messages looked at every 10 ms): ` +
                `${middle(rounds.map((t) => t.oneThread / t.bare)).toFixed(3)} times the bare echo, ` +
                `${middle(rounds.map((t) => t.oneThreadPosted / t.bare)).toFixed(3)} as a call (work posted, answer in place)`);

    await withEnds(locale, async ({ bridgePort, echoPort }) => {
      const big = await page.evaluate((o) => window.bench.bigResult(o),
                                      { port: bridgePort, echoPort, file: h.windowsPath(file),
                                        length: base64Length, runs: 5 });
      if (big.lengths.length !== 1 || big.lengths[0] !== base64Length)
        throw new Error(`the texts were not all ${base64Length} characters long: ${big.lengths}`);
      console.log(`  20 MiB text: EncodeBase64 of 15 MiB through the bridge ${big.bridge.toFixed(0)} ms, ` +
                  `one raw message ${big.bare.toFixed(0)} ms (median of ${big.runs} each)`);
      report("20 MiB EncodeBase64 result / one raw 20 MiB WebSocket message", big.bridge / big.bare,
             goals.bigResult);
    });
  } finally {
    await page.close();
  }
}

function postCall(port, body) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: "127.0.0.1", port, path: "/v1/call", method: "POST",
                                   headers: { Origin: "http://localhost:8080", "Content-Type": "text/plain",
                                              "Content-Length": Buffer.byteLength(body) } }, (response) => {
      let text = "";
      response.setEncoding("utf8");
      response.on("data", (c) => { text += c; });
      response.on("end", () => resolve(JSON.parse(text)));
    });
    request.on("error", reject);
    request.end(body);
  });
}

// A call with an 8 MiB argument, by the synchronous HTTP call against the
// same over the WebSocket; and the bridge's memory while a page asks for 90
// answers of 20 MiB and reads none. Raw clients from node.
async function measureRaw(locale, file) {
  const port = await freePort();
  const bridge = h.startBridge(port, { locale });
  started.add(bridge.child);
  try {
    await bridge.ready;
    const client = await openRawSocket(port);
    client.send({ type: "hello", versions: [1] });
    const hello = (await client.next((m) => !m.binary && m.json.type === "hello")).json;
    const argument = "A".repeat(8 << 20);
    let id = 1;
    const overSocket = async () => {
      const mine = id++;
      const start = performance.now();
      client.send({ type: "call", id: mine, method: "foo", args: [argument] });
      const answer = await client.next((m) => !m.binary && m.json.id === mine, 120000);
      if (answer.json.type !== "result") throw new Error(`foo over the socket: ${answer.data}`);
      return performance.now() - start;
    };
    const overHttp = async () => {
      const body = JSON.stringify({ type: "call", id: id++, method: "foo", args: [argument],
                                    instance: hello.instance, token: hello.token });
      const start = performance.now();
      const answer = await postCall(port, body);
      if (answer.answer.type !== "result") throw new Error(`foo over /v1/call: ${JSON.stringify(answer)}`);
      return performance.now() - start;
    };
    const socketTimes = [], httpTimes = [];
    await overSocket(); await overHttp();
    for (let i = 0; i < 5; ++i) { socketTimes.push(await overSocket()); httpTimes.push(await overHttp()); }
    console.log(`  8 MiB argument: /v1/call ${middle(httpTimes).toFixed(0)} ms, WebSocket ${middle(socketTimes).toFixed(0)} ms (median of 5 each)`);
    report("a call with an 8 MiB body by /v1/call / the same over the WebSocket",
           middle(httpTimes) / middle(socketTimes), goals.bigCall);
    client.close();

    const other = await openRawSocket(port);
    other.send({ type: "hello", versions: [1] });
    await other.next((m) => !m.binary && m.json.type === "hello");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const atRest = h.bridgeRss(port);
    const greedy = await openRawSocket(port);
    greedy.send({ type: "hello", versions: [1] });
    await greedy.next((m) => !m.binary && m.json.type === "hello");
    greedy.pause();
    for (let i = 0; i < 90; ++i) greedy.send({ type: "call", id: 1000 + i, method: "EncodeBase64", args: [h.windowsPath(file)] });
    let peak = atRest, answered = 0;
    const until = Date.now() + 15000;
    while (Date.now() < until) {
      await new Promise((resolve) => setTimeout(resolve, 250));
      peak = Math.max(peak, h.bridgeRss(port));
      other.send({ type: "call", id: 5000 + answered, method: "foo", args: [] });
      await other.next((m) => !m.binary && m.json.id === 5000 + answered, 30000);
      ++answered;
    }
    const growth = (peak - atRest) / (1 << 20);
    console.log(`  bridge memory: ${(atRest / (1 << 20)).toFixed(0)} MiB at rest, ${(peak / (1 << 20)).toFixed(0)} MiB at the peak ` +
                `while a page asked for 90 answers of 20 MiB and read none (another page answered ${answered} times meanwhile)`);
    report("bridge memory growth (MiB) while 90 answers of 20 MiB go unread", growth, unreadAnswersBound);
    greedy.close();
    other.close();
  } finally {
    await bridge.stop();
  }
}

// A page's connection to `port` with its hello answered, or null while no
// part of the bridge answers (it is starting again).
async function pageOn(port) {
  try {
    const client = await openRawSocket(port);
    client.send({ type: "hello", versions: [1] });
    const hello = (await client.next((m) => !m.binary && (m.json.type === "hello" || m.json.type === "error"), 10000)).json;
    if (hello.type === "hello") return client;
    client.close();
  } catch { /* the part ended under it */ }
  return null;
}

// A page that connects until it is served and its InitDevice answered:
// when that was, on performance.now()'s clock.
async function firstAnsweredCall(port) {
  for (;;) {
    const client = await pageOn(port);
    if (client) {
      client.send({ type: "call", id: 1, method: "InitDevice", args: [] });
      const answer = await client.next((m) => !m.binary && m.json.id === 1, 30000).catch(() => null);
      if (answer?.json.type === "result") return { at: performance.now(), client };
      client.close();
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// From a crash of the camera's software (an access violation in an SDK
// call) to the first answered call of a page that connects again, against
// the bridge's own start (the program started to the first answered call).
async function measureRestart(locale) {
  const port = await freePort();
  const launched = performance.now();
  const bridge = h.startBridge(port, { locale });
  started.add(bridge.child);
  try {
    const { at: firstAnswer, client: first } = await firstAnsweredCall(port);
    first.close();
    const restarts = [];
    for (let i = 0; i < 20; ++i) {
      const { client } = await firstAnsweredCall(port);
      // A part that served a while: no pause for a crashing loop.
      await new Promise((resolve) => setTimeout(resolve, 5200));
      client.send({ type: "simulate", id: 2, fault: "crash", operation: "Qel_GetDeviceCount", call: 1 });
      await client.next((m) => !m.binary && m.json.id === 2, 10000);
      const crash = performance.now();
      client.send({ type: "call", id: 3, method: "GetDeviceCount", args: [] });
      const { at, client: again } = await firstAnsweredCall(port);
      restarts.push((at - crash) / 1000);
      again.close();
      client.close();
    }
    console.log(`  restart: the bridge's own start to its first answered call ${((firstAnswer - launched) / 1000).toFixed(2)} s; ` +
                `a crash to the first answered call of a page connecting again: median ${middle(restarts).toFixed(2)} s, ` +
                `longest ${Math.max(...restarts).toFixed(2)} s (of ${restarts.length})`);
    report("from a crash to the first answered call again (s, median of 20)", middle(restarts), goals.restartSeconds);
  } finally {
    await bridge.stop();
  }
}

// The CPU time (ms) the bridge's parts have used so far: the Wine processes
// whose command line names npvistrel-bridge.exe, from /proc (user + system).
function bridgeCpuMs() {
  const tick = 100;  // USER_HZ on Linux
  let total = 0;
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const command = fs.readFileSync(`/proc/${entry}/cmdline`, "latin1");
      if (!command.includes("npvistrel-bridge.exe")) continue;
      const fields = fs.readFileSync(`/proc/${entry}/stat`, "latin1").split(") ")[1].split(" ");
      total += (Number(fields[11]) + Number(fields[12])) * (1000 / tick);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

// The live picture at the size a counter reads documents from: frames a
// second as the page receives them, the delay from the window being read
// to the frame at the page, and the bridge's CPU per frame.
async function measureVideo(browser, pageUrl, locale) {
  console.log(`bridge video, code page ${codePages[locale] ?? "?"} (${locale})`);
  const page = await browser.newPage();
  try {
    await page.goto(pageUrl);
    await withEnds(locale, async ({ bridgePort }) => {
      for (const [width, height] of [[640, 480], [1280, 720]]) {
        const cpuBefore = bridgeCpuMs();
        const video = await page.evaluate((o) => window.bench.video(o),
                                          { port: bridgePort, width, height, settle: 1.5, seconds: 5 });
        const cpu = bridgeCpuMs() - cpuBefore;
        const size = `${width}x${height}`;
        if (video.started !== 0 || video.sizes.join() !== size)
          throw new Error(`no ${size} video: StartDevice ${video.started}, frames of ${video.sizes.join(", ")}`);
        console.log(`  video ${size}: ${video.frames} frames in ${video.span.toFixed(2)} s, window read to ` +
                    `frame at the page median ${video.delayMedian.toFixed(1)} ms, 95th percentile ` +
                    `${video.delay95.toFixed(1)} ms; the bridge's CPU ${(cpu / Math.max(1, video.frames)).toFixed(1)} ms ` +
                    `a frame (over the whole call, the start and stop included)`);
        console.log(`  (${video.skipped} frames replaced before they were sent)`);
        report(`video frames a second at ${size}, as the page receives them`, video.perSecond,
               goals.framesPerSecond, true);
        if (width === 1280) {
          report(`video ${size}: window read to frame at the page, 95th percentile (ms)`, video.delay95,
                 goals.largeVideoDelay95);
        }
      }
    });
  } finally {
    await page.close();
  }
}

// A page written for the plug-in, in the compatibility mode: its
// synchronous calls against synchronous requests to a bare HTTP echo.
async function measureCompat(browser, pageUrl, locale, file) {
  console.log(`bridge compatibility mode, code page ${codePages[locale] ?? "?"} (${locale})`);
  const page = await browser.newPage();
  try {
    await page.goto(pageUrl);
    await withEnds(locale, async ({ bridgePort, echoPort }) => {
      const r = await page.evaluate((o) => window.bench.compatCalls(o),
                                    { port: bridgePort, echoPort, file: h.windowsPath(file), length: base64Length,
                                      blocks: 10, perBlock: 50, warmUp: 50, runs: 5 });
      if (r.version !== "3.0.47.0") throw new Error(`GetVersion gave ${JSON.stringify(r.version)}`);
      if (r.lengths.length !== 1 || r.lengths[0] !== base64Length)
        throw new Error(`the texts were not all ${base64Length} characters long: ${r.lengths}`);
      console.log(`  synchronous GetVersion ${us(r.call)}, synchronous request to the bare HTTP echo ${us(r.bare)} ` +
                  `(median of ${r.calls} each)`);
      report("compatibility mode: synchronous call / synchronous HTTP echo", r.call / r.bare, goals.compatCall);
      console.log(`  20 MiB result: EncodeBase64 of 15 MiB ${r.bigCall.toFixed(0)} ms, the echo's 20 MiB ` +
                  `${r.bigBare.toFixed(0)} ms (median of ${r.runs} each)`);
      report("compatibility mode: 20 MiB result / the HTTP echo's 20 MiB", r.bigCall / r.bigBare,
             goals.compatBigResult);
    });
  } finally {
    await page.close();
  }
}

// The browser extension's way (Chromium with the extension, the relay under
// Wine as its native messaging host, the bridge's pipe) against the socket,
// from one page: a call, a 20 MiB result and the video.
async function measureExtension(pageUrl, locale, file) {
  console.log(`bridge through the browser extension, code page ${codePages[locale] ?? "?"} (${locale})`);
  const folder = h.tempFolder("bench-extension");
  const pipe = `\\\\.\\pipe\\npvistrel-bench-${process.pid}`;
  const relay = h.writeRelayWrapper(folder, pipe, locale);
  const built = buildExtension(path.join(folder, "extension"));
  const profile = path.join(folder, "profile");
  fs.mkdirSync(path.join(profile, "NativeMessagingHosts"), { recursive: true });
  fs.writeFileSync(path.join(profile, "NativeMessagingHosts", `${hostName}.json`), JSON.stringify({
    name: hostName, description: "npVistrel relay", path: relay, type: "stdio",
    allowed_origins: [`chrome-extension://${built.id}/`] }));
  const browser = await h.launchWithExtension(built.chromium, profile);
  try {
    const page = await browser.context.newPage();
    await page.goto(pageUrl);
    await withEnds(locale, async ({ bridgePort }) => {
      const r = await page.evaluate((o) => window.bench.extensionWay(o),
                                    { port: bridgePort, file: h.windowsPath(file), length: base64Length,
                                      blocks: 10, perBlock: 50, warmUp: 50, runs: 5 });
      if (r.ways.join() !== "extension,socket" || r.versions.join() !== "3.0.47.0,3.0.47.0")
        throw new Error(`not the two ways: ${JSON.stringify(r)}`);
      if (r.lengths.length !== 1 || r.lengths[0] !== base64Length)
        throw new Error(`the texts were not all ${base64Length} characters long: ${r.lengths}`);
      console.log(`  GetVersion through the extension ${us(r.extension)}, through the socket ${us(r.socket)} ` +
                  `(median of ${r.calls} each)`);
      report("GetVersion through the extension / through the socket", r.extension / r.socket, goals.extensionCall);
      console.log(`  20 MiB result: through the extension ${r.bigExtension.toFixed(0)} ms, through the socket ` +
                  `${r.bigSocket.toFixed(0)} ms (median of ${r.runs} each)`);
      report("20 MiB result through the extension / through the socket", r.bigExtension / r.bigSocket,
             goals.extensionBigResult);
      const cpuBefore = bridgeCpuMs();
      const video = await page.evaluate((o) => window.bench.video(o), { port: bridgePort, width: 640, height: 480,
                                                                         settle: 1.5, seconds: 5, way: "extension" });
      const cpu = bridgeCpuMs() - cpuBefore;
      if (video.started !== 0 || video.sizes.join() !== "640x480")
        throw new Error(`no video through the extension: StartDevice ${video.started}, frames of ${video.sizes.join(", ")}`);
      console.log(`  video 640x480 through the extension: ${video.frames} frames in ${video.span.toFixed(2)} s, ` +
                  `window read to frame at the page median ${video.delayMedian.toFixed(1)} ms, 95th percentile ` +
                  `${video.delay95.toFixed(1)} ms; the bridge's CPU ${(cpu / Math.max(1, video.frames)).toFixed(1)} ms a frame`);
      report("video frames a second at 640x480 through the extension", video.perSecond, goals.framesPerSecond, true);
    }, ["--pipe", pipe]);
  } finally {
    await browser.context.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The same two ways from Firefox ESR (its build of the extension, the
// relay found under its HOME): for information, beside Chromium's figures.
async function measureFirefox(pageUrl, locale, file) {
  console.log(`bridge through the browser extension in Firefox, code page ${codePages[locale] ?? "?"} (${locale})`);
  const folder = h.tempFolder("bench-firefox");
  const pipe = `\\\\.\\pipe\\npvistrel-bench-firefox-${process.pid}`;
  const relay = h.writeRelayWrapper(folder, pipe, locale);
  const built = buildExtension(path.join(folder, "extension"));
  const home = path.join(folder, "home");
  fs.mkdirSync(path.join(home, ".mozilla", "native-messaging-hosts"), { recursive: true });
  fs.writeFileSync(path.join(home, ".mozilla", "native-messaging-hosts", `${hostName}.json`), JSON.stringify({
    name: hostName, description: "npVistrel relay", path: relay, type: "stdio", allowed_extensions: [geckoId] }));
  const profile = path.join(folder, "profile");
  prepareProfile(profile, built.firefox, geckoId);
  const firefox = await launchFirefox(profile, { home });
  try {
    await firefox.goto(pageUrl);
    await withEnds(locale, async ({ bridgePort }) => {
      const r = await firefox.evaluate(`window.bench.extensionWay(${JSON.stringify({
        port: bridgePort, file: h.windowsPath(file), length: base64Length, blocks: 10, perBlock: 50, warmUp: 50, runs: 5 })})`);
      if (r.ways.join() !== "extension,socket" || r.lengths.length !== 1 || r.lengths[0] !== base64Length)
        throw new Error(`not the two ways, or not the whole texts: ${JSON.stringify(r)}`);
      console.log(`  GetVersion through the extension ${us(r.extension)}, through the socket ${us(r.socket)}: ` +
                  `${(r.extension / r.socket).toFixed(3)} (information)`);
      console.log(`  20 MiB result through the extension ${r.bigExtension.toFixed(0)} ms, through the socket ` +
                  `${r.bigSocket.toFixed(0)} ms: ${(r.bigExtension / r.bigSocket).toFixed(3)} (information)`);
    }, ["--pipe", pipe]);
  } finally {
    await firefox.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function main() {
  // Without one the bridge's windows go to a desktop of no display, and so
  // would those of every later program in the prefix while its Wine server runs.
  if (!process.env.DISPLAY) throw new Error("no display: bench/bridge/run starts one");
  for (const name of ["npvistrel-bridge.exe", "bench_bridge_echo.exe"]) {
    if (!fs.existsSync(path.join(h.build, "bin", name)))
      throw new Error(`${name} is not built in ${h.build}: scripts/build first`);
  }
  const folder = h.tempFolder("bridge-bench");
  const file = path.join(folder, "page15.bin");
  fs.writeFileSync(file, crypto.randomBytes(15 << 20));
  const pages = await servePage();
  const browser = await h.launchBrowser();
  try {
    for (const locale of locales) {
      if (parts.has("page")) await measure(browser, pages.url, locale, file);
      if (parts.has("raw")) await measureRaw(locale, file);
      if (parts.has("restart")) await measureRestart(locale);
      if (parts.has("video")) await measureVideo(browser, pages.url, locale);
      if (parts.has("compat")) await measureCompat(browser, pages.url, locale, file);
      if (parts.has("extension")) await measureExtension(pages.url, locale, file);
      if (parts.has("firefox")) await measureFirefox(pages.url, locale, file);
    }
  } finally {
    await browser.close();
    await pages.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().then(() => process.exit(allMet ? 0 : 1), (error) => {
  console.error(`bridge benchmark: ${error.stack ?? error}`);
  process.exit(2);
});
