// The bridge's data path under clients that behave as no page should: one
// that stops reading its video beside a page reading cards, one that asks
// for large answers and reads none, more pages than the bridge serves, a
// socket that never says hello. Raw WebSocket clients from node against
// npvistrel-bridge.exe under Wine with the virtual camera.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import * as h from "./harness.mjs";
import { openRawSocket, parseFrame } from "./rawsocket.mjs";

// A free port, not a fixed one: a fixed port in the system's ephemeral range
// may be another test's at the moment (a doctor test's bridge on a free port).
const port = Number(process.env.BRIDGE_DATAPATH_PORT ?? 0) || await h.freePort();
// A bridge of its own for the cap, so that no other test's pages count.
const cappedPort = port + 100;
const maxInstances = 4;
let bridge;

before(async () => {
  bridge = h.startBridge(port);
  await bridge.ready;
});
after(async () => { await bridge?.stop(); });

// A page's connection: hello answered, then calls by id.
async function page(on = port) {
  const client = await openRawSocket(on);
  client.nextId = 1;
  client.send({ type: "hello", versions: [1] });
  client.hello = (await client.next((m) => !m.binary && (m.json.type === "hello" || m.json.type === "error"))).json;
  return client;
}

function call(client, method, ...args) {
  const id = client.nextId++;
  client.send({ type: "call", id, method, args });
  return client.next((m) => !m.binary && m.json.id === id, 120000).then((m) => m.json);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe("every message whole", () => {
  test("a page that stops reading its video, beside a page reading cards, gets whole frames only", async () => {
    const folder = h.tempFolder("datapath");
    const file = path.join(folder, "page.bin");
    fs.writeFileSync(file, crypto.randomBytes(300 << 10));
    const watcher = await page();
    assert.equal(watcher.hello.type, "hello");
    assert.equal((await call(watcher, "InitDevice")).value.value, 0);
    assert.equal((await call(watcher, "StartDevice", "0")).value.value, 0);
    watcher.send({ type: "watch", id: watcher.nextId++, video: true });
    await watcher.next((m) => m.binary);
    watcher.pause();

    const reader = await page();
    const texts = [];
    const until = Date.now() + 8000;
    while (Date.now() < until) {
      const card = await call(reader, "ReadIDCard", "");
      const base64 = await call(reader, "EncodeBase64", h.windowsPath(file));
      for (const answer of [card, base64]) {
        assert.equal(answer.type, "result");
        assert.ok(answer.value.value.length > 1000, "a card and a Base64 text");
        texts.push(answer.value.value);
      }
    }
    watcher.resume();
    await sleep(1500);
    const frames = watcher.messages.filter((m) => m.binary);
    assert.ok(frames.length > 0);
    const probes = [texts[0].slice(0, 64), texts[1].slice(1000, 1064)].map((t) => Buffer.from(t));
    for (const [i, m] of frames.entries()) {
      assert.ok(parseFrame(m.data), `binary message ${i} of ${frames.length} is one whole frame`);
      for (const probe of probes) assert.equal(m.data.indexOf(probe), -1, `message ${i} holds another page's answer`);
    }
    const sequences = frames.map((m) => parseFrame(m.data).header.sequence);
    assert.deepEqual(sequences, [...sequences].sort((a, b) => a - b), "frames in order");
    watcher.close();
    reader.close();
  });
});

describe("video that is live or absent", () => {
  test("a page that watches with credit gets as many frames as it acknowledges", async () => {
    const watcher = await page();
    watcher.send({ type: "watch", id: watcher.nextId++, video: true, credit: 2 });
    await sleep(1500);
    const frames = () => watcher.messages.filter((m) => m.binary).map((m) => parseFrame(m.data).header);
    assert.equal(frames().length, 2, "two frames, then none until one is drawn");
    watcher.send({ type: "drawn", sequence: frames()[0].sequence });
    await watcher.next((m) => m.binary && parseFrame(m.data).header.sequence > frames()[1].sequence, 5000);
    await sleep(500);
    assert.equal(frames().length, 3);
    // The frame that comes after a wait is new, not one read while the page was away.
    const third = frames()[2];
    assert.ok(Date.now() - third.drawnAt < 1000, `the frame is ${Date.now() - third.drawnAt} ms old`);
    watcher.close();
  });
});

describe("bounded", () => {
  test("a socket that asks for large answers and reads none slows only itself", async () => {
    const folder = h.tempFolder("datapath-large");
    const file = path.join(folder, "large.bin");
    fs.writeFileSync(file, crypto.randomBytes(15 << 20));  // 20 MiB of Base64
    const other = await page();
    assert.equal((await call(other, "InitDevice")).value.value, 0);
    const atRest = h.bridgeRss(port);
    const greedy = await page();
    greedy.pause();
    const asked = 24;
    for (let i = 0; i < asked; ++i)
      greedy.send({ type: "call", id: 1000 + i, method: "EncodeBase64", args: [h.windowsPath(file)] });
    let peak = 0;
    for (let i = 0; i < 20; ++i) {
      await sleep(500);
      peak = Math.max(peak, h.bridgeRss(port));
      // Every other page keeps being answered meanwhile.
      const answer = await call(other, "GetVersion");
      assert.equal(answer.value.value, "3.0.47.0");
    }
    const growth = (peak - atRest) / (1 << 20);
    console.log(`bridge memory: ${(atRest / (1 << 20)).toFixed(0)} MiB at rest, +${growth.toFixed(0)} MiB at the peak`);
    // Four answers of 20 MiB wait at most, and what making them takes.
    assert.ok(growth < 256, `the bridge grew by ${growth.toFixed(0)} MiB`);
    // Once it reads, every answer comes, in order.
    greedy.resume();
    const last = await greedy.next((m) => !m.binary && m.json.id === 1000 + asked - 1, 240000);
    assert.equal(last.json.type, "result");
    const ids = greedy.messages.filter((m) => !m.binary && m.json.id >= 1000).map((m) => m.json.id);
    assert.deepEqual(ids, Array.from({ length: asked }, (_, i) => 1000 + i));
    greedy.close();
    other.close();
  });
});

describe("limits with clear answers", () => {
  let capped;
  before(async () => {
    capped = h.startBridge(cappedPort, { extraArgs: ["--max-instances", String(maxInstances)] });
    await capped.ready;
  });
  after(async () => { await capped?.stop(); });

  test("a page beyond the most the bridge serves is told it is busy; one that goes makes room", async () => {
    const open = [];
    for (let i = 0; i < maxInstances; ++i) {
      open.push(await page(cappedPort));
      assert.equal(open[i].hello.type, "hello", JSON.stringify(open[i].hello));
    }
    const refused = await page(cappedPort);
    assert.equal(refused.hello.type, "error");
    assert.equal(refused.hello.code, "busy");
    assert.equal(refused.hello.limit, maxInstances);
    assert.match(refused.hello.message, /at most 4 pages/);
    await new Promise((resolve) => { if (refused.closed) resolve(); else refused.socket.on("close", resolve); });
    assert.equal(refused.closeCode, 1008);
    open.pop().close();
    await sleep(500);
    const next = await page(cappedPort);
    assert.equal(next.hello.type, "hello");
    for (const client of [...open, refused, next]) client.close();
  });

  test("a socket that never says hello is told so and closed", async () => {
    const silent = await openRawSocket(port);
    const started = Date.now();
    const error = await silent.next((m) => !m.binary, 15000);
    assert.equal(error.json.code, "no-hello");
    await new Promise((resolve) => { if (silent.closed) resolve(); else silent.socket.on("close", resolve); });
    const waited = Date.now() - started;
    assert.ok(waited >= 4000 && waited < 12000, `closed after ${waited} ms`);
    assert.equal(silent.closeCode, 1008);
  });
});
