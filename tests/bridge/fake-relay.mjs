#!/usr/bin/env node
// A stand-in for npvistrel-relay and the bridge behind it, started by
// Chromium as the native messaging host com.npvistrel.relay: it reads the
// extension's messages (four bytes of length, little-endian, then JSON),
// wants `open` first and once, and answers the protocol as a bridge would,
// sending large messages in parts as the relay does. Each run writes what it
// got to FAKE_RELAY_DIR/<pid>.jsonl; FAKE_RELAY_DIR/mode.json, read at the
// start, picks the behaviour:
//   {"mode":"bridge"}        the default
//   {"mode":"unreachable"}   the pipe cannot be had: the hello is answered with a close 1006
// Calls: GetVersion "3.0.47.0"; EncodeBase64 bigText(); CaptureImage never
// answers; ReleaseDevice ends the relay without a close; the rest give 0.
// A watch sends one frame of frameBytes(), in Base64 parts.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TEXT_PART = 256 * 1024;    // bytes of UTF-8, cut between characters
const BINARY_PART = 768 * 1024;  // Base64 characters, whole groups of four

// A 3 MiB text (as UTF-8) of one-, two-, three- and four-byte characters.
export function bigText() {
  const unit = "证件 Ünï 📷 abcde;";  // 24 bytes of UTF-8
  return unit.repeat(3 * 1024 * 1024 / Buffer.byteLength(unit));
}

// The frame's "JPEG": 600,000 bytes that fill two Base64 parts.
export function frameBytes() {
  const bytes = Buffer.alloc(600000);
  for (let i = 0; i < bytes.length; i += 32) crypto.createHash("sha256").update(String(i)).digest().copy(bytes, i);
  return bytes;
}

function main() {
  const folder = process.env.FAKE_RELAY_DIR;
  const record = (entry) => fs.appendFileSync(path.join(folder, `${process.pid}.jsonl`), JSON.stringify(entry) + "\n");
  let mode = "bridge";
  try { mode = JSON.parse(fs.readFileSync(path.join(folder, "mode.json"), "utf8")).mode; } catch { /* the default */ }
  record({ started: process.argv.slice(2), mode });

  let writing = Promise.resolve();
  const send = (message) => {
    const body = Buffer.from(JSON.stringify(message));
    const head = Buffer.alloc(4);
    head.writeUInt32LE(body.length);
    writing = writing.then(() => new Promise((resolve) => process.stdout.write(Buffer.concat([head, body]), resolve)));
    return writing;
  };
  const sendText = (message) => {
    const text = JSON.stringify(message);
    const parts = [];
    let part = "", bytes = 0;
    for (const character of text) {
      const size = Buffer.byteLength(character);
      if (bytes + size > TEXT_PART) { parts.push(part); part = ""; bytes = 0; }
      part += character;
      bytes += size;
    }
    parts.push(part);
    parts.forEach((data, i) => send({ type: "text", data, more: i < parts.length - 1 }));
    record({ sent: message.type, parts: parts.length });
  };
  const sendBinary = (buffer) => {
    const base64 = buffer.toString("base64");
    const parts = [];
    for (let i = 0; i < base64.length; i += BINARY_PART) parts.push(base64.slice(i, i + BINARY_PART));
    parts.forEach((data, i) => send({ type: "binary", data, more: i < parts.length - 1 }));
    record({ sent: "binary", parts: parts.length });
  };
  const close = (code, reason) => send({ type: "close", code, reason }).then(() => process.exit(0));

  let origin = null;
  const instance = `r${process.pid}`;
  const take = (message) => {
    record(message);
    if (origin === null) {
      if (message.type !== "open" || typeof message.origin !== "string") return close(1002, "the first message must be open");
      origin = message.origin;
      return;
    }
    if (message.type === "open") return close(1002, "open twice");
    if (message.type !== "text" || typeof message.data !== "string") return close(1002, "neither open nor text");
    const request = JSON.parse(message.data);
    const result = (value) => sendText({ type: "result", id: request.id, value });
    switch (request.type) {
      case "hello":
        if (mode === "unreachable") return close(1006, "npVistrel bridge is not running (no pipe npvistrel-bridge)");
        sendText({ type: "hello", version: 1, bridge: "3.0.47.0", plugin: { version: "3.0.47.0", mimeType: "application/Halvane" },
                   instance, token: "t", origin, bridgeStarted: 1, restarts: 0, lastEnd: null });
        return sendText({ type: "event", name: "CatchInitFinishedMessage", args: [] });
      case "watch": {
        result({ type: "undefined" });
        if (!request.video) return;
        const header = Buffer.from(JSON.stringify({ type: "frame", sequence: 1, width: 640, height: 480, drawnAt: Date.now() }));
        const length = Buffer.alloc(4);
        length.writeUInt32LE(header.length);
        return sendBinary(Buffer.concat([length, header, frameBytes()]));
      }
      case "drawn":
        return;
      case "call":
        if (request.method === "GetVersion") return result({ type: "string", value: "3.0.47.0" });
        if (request.method === "EncodeBase64") return result({ type: "string", value: bigText() });
        if (request.method === "CaptureImage") return;
        if (request.method === "ReleaseDevice") return writing.then(() => process.exit(3));
        return result({ type: "int32", value: 0 });
      default:
        return sendText({ type: "error", id: request.id ?? null, code: "unknown-type", message: `no ${request.type}` });
    }
  };

  let input = Buffer.alloc(0);
  process.stdin.on("data", (chunk) => {
    input = Buffer.concat([input, chunk]);
    while (input.length >= 4 && input.length >= 4 + input.readUInt32LE(0)) {
      const length = input.readUInt32LE(0);
      const message = JSON.parse(input.subarray(4, 4 + length).toString("utf8"));
      input = input.subarray(4 + length);
      take(message);
    }
  });
  process.stdin.on("end", () => {
    record({ end: "stdin" });
    process.exit(0);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
