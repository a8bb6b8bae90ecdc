// The bridge through what a faulty camera SDK does: the part holding the
// plug-in killed, crashing (an access violation inside an SDK call) and
// hanging (a call that never returns). Each time the calls in flight are
// answered with an error that says why, a minidump is left and named in
// the log, and a page that connects again is served within seconds by a
// new part. Then a chaos run: four pages calling for a while as the camera
// crashes every hundred calls and hangs once. Raw WebSocket clients from
// node against npvistrel-bridge.exe under Wine with the virtual camera.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import * as h from "./harness.mjs";
import { openRawSocket } from "./rawsocket.mjs";

// A free port, not a fixed one: a fixed port in the system's ephemeral range
// may be another test's at the moment (a doctor test's bridge on a free port).
const port = Number(process.env.BRIDGE_SUPERVISION_PORT ?? 0) || await h.freePort();
// A part may take this long to be answering again after its end (started
// at once, then the plug-in loaded): what a page may wait, with margin.
const restartBound = 5000;
const callLimitSeconds = 5;
const bridges = [];

function startBridge(on, options = {}) {
  const bridge = h.startBridge(on, { ...options, extraArgs: ["--call-time-limit", String(callLimitSeconds),
                                                           ...(options.extraArgs ?? [])] });
  bridges.push(bridge);
  return bridge;
}

after(async () => { await Promise.all(bridges.map((b) => b.stop())); });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page's connection: hello answered, then calls by id.
async function page(on) {
  const client = await openRawSocket(on);
  client.nextId = 1;
  client.send({ type: "hello", versions: [1] });
  client.hello = (await client.next((m) => !m.binary && (m.json.type === "hello" || m.json.type === "error"))).json;
  return client;
}

// Connects again and again until a part answers a hello: the time it took.
async function pageOnceServed(on) {
  const start = Date.now();
  for (;;) {
    try {
      const client = await page(on);
      if (client.hello.type === "hello") return { client, waited: Date.now() - start };
      client.close();
    } catch { /* closed under us: the part ended meanwhile */ }
    assert.ok(Date.now() - start < 60000, "a part answers a hello again");
    await sleep(100);
  }
}

function send(client, message) {
  const id = client.nextId++;
  client.send({ ...message, id });
  return client.next((m) => !m.binary && m.json.id === id, 60000).then((m) => m.json);
}
const call = (client, method, ...args) => send(client, { type: "call", method, args });
const arm = (client, fault, operation, call = 1) => send(client, { type: "simulate", fault, operation, call });

// The Linux processes of the bridge's part holding the plug-in on `on`.
function workerPids(on) {
  const pids = [];
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    let command;
    try { command = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1"); } catch { continue; }
    if (command.includes("npvistrel-bridge.exe") && command.includes(`--port\0${on}\0`) && command.includes("--worker\0"))
      pids.push(Number(pid));
  }
  return pids;
}

// A Windows path of the prefix's C: drive, as the log names it, on Linux.
function prefixPath(windows) {
  const match = /^C:\\(.*)$/i.exec(windows);
  assert.ok(match, `${windows} is on drive C:`);
  return path.join(h.prefix, "drive_c", ...match[1].split("\\"));
}

function linesSince(count) { return h.bridgeLog().slice(count); }

async function waitUntil(holds, what, timeout = 30000) {
  for (const start = Date.now(); !holds(); await sleep(100))
    assert.ok(Date.now() - start < timeout, what);
}

describe("the part holding the plug-in ends", () => {
  test("killed: a page connecting after it is served by a new part, InitDevice 0", async () => {
    const bridge = startBridge(port);
    await bridge.ready;
    const first = await page(port);
    assert.equal((await call(first, "InitDevice")).value.value, 0);
    const [worker] = workerPids(port);
    assert.ok(worker, "the part runs as a process of its own");
    process.kill(worker, "SIGKILL");
    await first.next(() => false, 10000).catch(() => {});
    assert.ok(first.closed, "the killed part's socket closed");
    const { client, waited } = await pageOnceServed(port);
    assert.ok(waited < restartBound, `served again after ${waited} ms`);
    assert.equal(client.hello.restarts, first.hello.restarts + 1);
    assert.equal(client.hello.lastEnd, "ended");
    assert.notEqual(client.hello.bridgeStarted, first.hello.bridgeStarted);
    assert.equal((await call(client, "InitDevice")).value.value, 0);
    assert.deepEqual(workerPids(port).length, 1, "one part, not the old one beside it");
    client.close();
  });

  test("a crash in the SDK: the call in flight is answered, a minidump is named in the log", async () => {
    const logged = h.bridgeLog().length;
    const { client: crashing } = await pageOnceServed(port);
    const other = await page(port);
    assert.equal((await call(crashing, "InitDevice")).value.value, 0);
    assert.deepEqual((await arm(crashing, "crash", "Qel_GetDeviceCount")).type, "result");
    const [answer, beside] = await Promise.all([call(crashing, "GetDeviceCount"), call(other, "GetVersion")]);
    assert.equal(answer.type, "error");
    assert.equal(answer.code, "restarting");
    assert.match(answer.message, /crashed \(exception 0xC0000005\).*InitDevice and StartDevice/);
    // The other page's call came before the crash or was waiting behind it.
    assert.ok(beside.type === "result" || beside.code === "restarting", JSON.stringify(beside));

    const { client, waited } = await pageOnceServed(port);
    assert.ok(waited < restartBound, `served again after ${waited} ms`);
    assert.equal(client.hello.lastEnd, "crash");
    assert.equal((await call(client, "InitDevice")).value.value, 0);
    const lines = linesSince(logged);
    const crashed = lines.findIndex((l) => /the part holding the plug-in \(process \d+\) crashed: exception 0xC0000005 \(access violation\)/.test(l));
    assert.ok(crashed >= 0, lines.join("\n"));
    // The supervisor's line after the part's own, naming the dump it writes.
    const ended = lines.findIndex((l) => /ended: crash \(exit code 0xC0000005, access violation\); starting it again; minidump /.test(l));
    assert.ok(ended > crashed, lines.join("\n"));
    const dump = /minidump (C:\\.*\\crashes\\npvistrel-bridge-\d{8}-\d{6}-\d+\.dmp)$/.exec(lines[ended]);
    assert.ok(dump, lines[ended]);
    const file = prefixPath(dump[1]);
    // Written by the supervisor while the next part serves: then the
    // crashed part is ended.
    await waitUntil(() => workerPids(port).length === 1, "the crashed part ended once dumped");
    assert.ok(fs.statSync(file).size > 1000, `${file} holds a dump`);
    assert.equal(fs.readFileSync(file).subarray(0, 4).toString("latin1"), "MDMP");
    client.close();
  });

  test("a hang past its limit: that call is told the device did not answer, the others that it restarts", async () => {
    const logged = h.bridgeLog().length;
    const { client: hanging } = await pageOnceServed(port);
    const other = await page(port);
    assert.equal((await call(hanging, "InitDevice")).value.value, 0);
    assert.deepEqual((await arm(hanging, "hang", "Qel_GetDeviceCount")).type, "result");
    const start = Date.now();
    const stuck = call(hanging, "GetDeviceCount");
    await sleep(500);
    const waiting = call(other, "GetVersion");  // behind the stuck call on the plug-in's thread
    const [answer, behind] = await Promise.all([stuck, waiting]);
    const took = Date.now() - start;
    assert.equal(answer.code, "not-answered");
    assert.match(answer.message, /the device did not answer \(GetDeviceCount of instance i\d+ did not return in 5 s\)/);
    assert.equal(behind.code, "restarting");
    assert.match(behind.message, /stopped answering \(GetDeviceCount/);
    assert.ok(took >= callLimitSeconds * 1000 && took < callLimitSeconds * 1000 + restartBound,
              `answered after ${took} ms, against a limit of ${callLimitSeconds} s`);

    const { client } = await pageOnceServed(port);
    assert.equal(client.hello.lastEnd, "hang");
    assert.equal((await call(client, "InitDevice")).value.value, 0);
    const lines = linesSince(logged);
    assert.ok(lines.some((l) => /\) hung: GetDeviceCount of instance i\d+ did not return in 5 s$/.test(l)), lines.join("\n"));
    assert.ok(lines.some((l) => /ended: hang \(exit code 0xE0564801\); starting it again; minidump C:\\.*\.dmp$/.test(l)),
              lines.join("\n"));
    client.close();
  });

  test("ending again and again: the starts wait longer, and the log says so", async () => {
    const logged = h.bridgeLog().length;
    for (let end = 0; end < 4; ++end) {
      const { client } = await pageOnceServed(port);
      client.close();
      for (const pid of workerPids(port)) process.kill(pid, "SIGKILL");
      await sleep(200);
    }
    const { waited } = await pageOnceServed(port);
    const lines = linesSince(logged);
    assert.ok(lines.some((l) => /ended 3 times in a row within 5 s of its start: the next start in 1 s$/.test(l)),
              lines.join("\n"));
    assert.ok(lines.some((l) => /ended 4 times in a row within 5 s of its start: the next start in 2 s$/.test(l)),
              lines.join("\n"));
    assert.ok(waited >= 1500, `the fourth quick end's start waited (${waited} ms)`);
  });

  test("only the newest minidumps are kept", () => {
    const users = path.join(h.prefix, "drive_c", "users");
    for (const user of fs.readdirSync(users)) {
      const folder = path.join(users, user, "npVistrelLog", "crashes");
      if (fs.existsSync(folder)) assert.ok(fs.readdirSync(folder).length <= 5, fs.readdirSync(folder).join(", "));
    }
  });
});

describe("chaos", () => {
  test("four pages calling while the camera crashes every hundred calls and hangs once", async () => {
    const chaosPort = port + 1;
    const folder = h.tempFolder("chaos");
    const scenario = path.join(folder, "chaos.ini");
    fs.writeFileSync(scenario, "[faults]\nQel_GetDeviceCount = crash 100\n");
    const bridge = startBridge(chaosPort, { env: { QELSIM_SCENARIO: h.windowsPath(scenario) } });
    await bridge.ready;
    const logged = h.bridgeLog().length;
    // Paced, so that a part serves for seconds between crashes, as a
    // counter's would, and no pause for a crashing loop comes into it.
    const pace = 300;
    const until = Date.now() + 90000;
    const outcomes = { results: 0, restarting: 0, notAnswered: 0, unanswered: 0, other: [] };
    let longestWait = 0;
    let hangArmed = false;

    async function run(index) {
      while (Date.now() < until) {
        const { client, waited } = await pageOnceServed(chaosPort);
        longestWait = Math.max(longestWait, waited);
        const init = await call(client, "InitDevice").catch(() => null);
        if (init?.type !== "result") { client.close(); continue; }
        if (index === 0 && !hangArmed && Date.now() > until - 60000) {
          hangArmed = true;
          await arm(client, "hang", "Qel_GetDeviceCount").catch(() => null);
        }
        while (Date.now() < until) {
          const answer = await call(client, "GetDeviceCount").catch(() => null);
          if (answer === null) { ++outcomes.unanswered; break; }
          if (answer.type === "result") { ++outcomes.results; await sleep(pace); continue; }
          if (answer.code === "restarting") ++outcomes.restarting;
          else if (answer.code === "not-answered") ++outcomes.notAnswered;
          else outcomes.other.push(answer);
          break;
        }
        client.close();
      }
    }
    await Promise.all([0, 1, 2, 3].map(run));

    assert.deepEqual(outcomes.other, []);
    assert.equal(outcomes.unanswered, 0, "every call in flight was answered before its socket closed");
    assert.ok(outcomes.results > 300, `calls answered (${JSON.stringify(outcomes)})`);
    assert.ok(outcomes.restarting >= 3, `calls failed by crashes (${JSON.stringify(outcomes)})`);
    assert.equal(outcomes.notAnswered, 1, "the one hang");
    assert.ok(longestWait < callLimitSeconds * 1000 + restartBound,
              `no page waited longer than a hang's limit and a restart (${longestWait} ms)`);
    await waitUntil(() => workerPids(chaosPort).length === 1, "no part left over from before");

    // The story in order: each part's own line about its end, then the
    // supervisor's, then the next part's start.
    // (The last crash may have come as the run ended: its lines follow.)
    let lines, crashes, supervised;
    for (const start = Date.now(); Date.now() - start < restartBound; await sleep(100)) {
      lines = linesSince(logged);
      crashes = lines.filter((l) => / crashed: exception 0xC0000005/.test(l)).length;
      supervised = lines.filter((l) => /ended: crash \(exit code 0xC0000005/.test(l)).length;
      if (supervised === crashes) break;
    }
    assert.ok(crashes >= 3 && supervised === crashes, `${crashes} crashes, ${supervised} seen by the supervisor`);
    let expecting = null;
    for (const line of lines) {
      if (/ (crashed|hung): /.test(line)) { assert.equal(expecting, null, line); expecting = "ended"; }
      else if (/the part holding the plug-in \(process \d+\) ended: /.test(line)) { expecting = "started"; }
      else if (/started the part holding the plug-in/.test(line)) {
        assert.notEqual(expecting, "ended", `a start before the supervisor saw the end: ${line}`);
        expecting = null;
      }
    }
  });
});
