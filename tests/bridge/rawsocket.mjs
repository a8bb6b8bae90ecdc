// A WebSocket client over a plain TCP socket, for tests that must behave as
// no browser does: say any Origin, stop reading for seconds, send nothing.
// Messages are kept whole as they arrive ({ binary, data: Buffer }).
import crypto from "node:crypto";
import net from "node:net";

export function openRawSocket(port, { origin = "http://localhost:8080", host = `127.0.0.1:${port}`,
                                      path = "/v1/socket" } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    const key = crypto.randomBytes(16).toString("base64");
    let pending = Buffer.alloc(0);
    let upgraded = false;
    const client = {
      socket,
      messages: [],
      closed: false,
      closeCode: null,
      waiters: [],
      send(message) { writeFrame(socket, 1, Buffer.from(typeof message === "string" ? message : JSON.stringify(message))); },
      pause() { socket.pause(); },
      resume() { socket.resume(); },
      close() { socket.destroy(); },
      // The next message that `predicate` takes (texts are parsed), within `timeout` ms.
      next(predicate = () => true, timeout = 30000) {
        return new Promise((resolveNext, rejectNext) => {
          const waiter = { predicate, resolve: resolveNext, seen: 0 };
          const timer = setTimeout(() => {
            client.waiters = client.waiters.filter((w) => w !== waiter);
            rejectNext(new Error(`no such message within ${timeout} ms (${client.messages.length} came)`));
          }, timeout);
          waiter.resolve = (m) => { clearTimeout(timer); resolveNext(m); };
          waiter.reject = (e) => { clearTimeout(timer); rejectNext(e); };
          client.waiters.push(waiter);
          client.offer();
        });
      },
      offer() {
        for (const waiter of [...client.waiters]) {
          while (waiter.seen < client.messages.length) {
            const m = client.messages[waiter.seen++];
            if (waiter.predicate(m)) {
              client.waiters = client.waiters.filter((w) => w !== waiter);
              waiter.resolve(m);
              break;
            }
          }
        }
        if (client.closed)
          for (const waiter of client.waiters.splice(0)) waiter.reject(new Error(`closed (${client.closeCode})`));
      },
    };
    socket.on("error", (e) => { if (!upgraded) reject(e); });
    socket.on("close", () => {
      client.closed = true;
      // Closed before the upgrade (by a bridge process that ended with the
      // connection taken): no client.
      if (!upgraded) reject(new Error("closed before the upgrade"));
      client.offer();
    });
    socket.on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      if (!upgraded) {
        const end = pending.indexOf("\r\n\r\n");
        if (end < 0) return;
        const head = pending.subarray(0, end).toString("latin1");
        pending = pending.subarray(end + 4);
        const status = Number(head.split(" ")[1]);
        if (status !== 101) { socket.destroy(); reject(Object.assign(new Error(`upgrade refused: ${status}`), { status })); return; }
        upgraded = true;
        resolve(client);
      }
      pending = readFrames(pending, client, socket);
    });
    socket.write(`GET ${path} HTTP/1.1\r\nHost: ${host}\r\nOrigin: ${origin}\r\nConnection: Upgrade\r\n` +
                 `Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: ${key}\r\n\r\n`);
  });
}

function writeFrame(socket, opcode, payload) {
  const mask = crypto.randomBytes(4);
  let head;
  if (payload.length < 126) head = Buffer.from([0x80 | opcode, 0x80 | payload.length]);
  else if (payload.length < 65536) { head = Buffer.alloc(4); head[0] = 0x80 | opcode; head[1] = 0x80 | 126; head.writeUInt16BE(payload.length, 2); }
  else { head = Buffer.alloc(10); head[0] = 0x80 | opcode; head[1] = 0x80 | 127; head.writeBigUInt64BE(BigInt(payload.length), 2); }
  const masked = Buffer.alloc(payload.length);
  for (let i = 0; i < payload.length; ++i) masked[i] = payload[i] ^ mask[i & 3];
  socket.write(Buffer.concat([head, mask, masked]));
}

// Takes the whole frames off `buffer`; returns what is left.
function readFrames(buffer, client, socket) {
  for (;;) {
    if (buffer.length < 2) return buffer;
    const opcode = buffer[0] & 0x0f;
    let length = buffer[1] & 0x7f;
    let offset = 2;
    if (length === 126) { if (buffer.length < 4) return buffer; length = buffer.readUInt16BE(2); offset = 4; }
    else if (length === 127) { if (buffer.length < 10) return buffer; length = Number(buffer.readBigUInt64BE(2)); offset = 10; }
    if (buffer.length < offset + length) return buffer;
    const payload = Buffer.from(buffer.subarray(offset, offset + length));
    buffer = buffer.subarray(offset + length);
    if (opcode === 9) { writeFrame(socket, 10, payload); continue; }
    if (opcode === 8) { client.closeCode = length >= 2 ? payload.readUInt16BE(0) : null; socket.end(); continue; }
    if (opcode === 1) client.messages.push({ binary: false, data: payload, json: JSON.parse(payload.toString("utf8")) });
    else if (opcode === 2) client.messages.push({ binary: true, data: payload });
    client.offer();
  }
}

// A frame message's parts, or null when it is not one whole frame: four
// bytes of header length, a JSON header of type "frame", one JPEG (SOI at
// the start, EOI at the end).
export function parseFrame(data) {
  if (data.length < 4) return null;
  const headerLength = data.readUInt32LE(0);
  if (4 + headerLength > data.length) return null;
  let header;
  try { header = JSON.parse(data.subarray(4, 4 + headerLength).toString("utf8")); } catch { return null; }
  const jpeg = data.subarray(4 + headerLength);
  if (header.type !== "frame" || jpeg.length < 4 || jpeg[0] !== 0xff || jpeg[1] !== 0xd8 ||
      jpeg[jpeg.length - 2] !== 0xff || jpeg[jpeg.length - 1] !== 0xd9) return null;
  return { header, jpeg };
}
