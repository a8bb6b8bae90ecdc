// The bridge scripted inside a page, for the page script's tests in Chromium
// without Wine: its WebSocket and synchronous requests answered there.

// Runs in the page before its scripts: a bridge of the protocol's version 1
// behind WebSocket and XMLHttpRequest. `config`: syncHello (the bridge knows
// the synchronous hello), takesDrawn (it takes acknowledgements), busy (the
// limit it answers every hello with), instanceGone (a socket's hello for an
// instance finds it gone), answers (a number a method gives, by its name,
// else 0), texts (a string a method gives, by its name). window.fake has
// what was sent, a frame maker, and the fake socket's class as fake.Bridge:
// an end of the bridge that a fake extension can talk to as well. Its
// synchronous answers take the split form a request accepts, unless
// config.splitAnswers is false (a bridge from before it).
// config.syncAnswerTypes then lists the type of each synchronous answer.
export function installFakeBridge(config) {
  const fake = { config, sent: [], posts: [], sockets: [] };
  window.fake = fake;
  const instances = {};
  let next = 1;
  const opening = { type: "event", name: "CatchInitFinishedMessage", args: [] };
  const hello = (id) => ({ type: "hello", version: 1, bridge: "3.0.47.0",
                           plugin: { version: "3.0.47.0", mimeType: "application/Halvane" },
                           instance: id, token: instances[id], origin: location.origin, bridgeStarted: 1 });
  const made = () => {
    const id = "i" + next++;
    instances[id] = "token-" + id;
    return hello(id);
  };
  const busy = () => ({ type: "error", code: "busy", id: null, message: "too many pages", limit: config.busy });
  const result = (message) => ({ type: "result", id: message.id,
    value: config.texts?.[message.method] !== undefined ? { type: "string", value: config.texts[message.method] }
         : message.method === "GetVersion" ? { type: "string", value: "3.0.47.0" }
         : { type: "int32", value: config.answers?.[message.method] ?? 0 } });

  class FakeSocket {
    constructor(url) {
      this.url = url;
      this.readyState = 0;
      fake.sockets.push(this);
      setTimeout(() => { this.readyState = 1; this.onopen?.(); }, 0);
    }
    send(text) {
      const message = JSON.parse(text);
      fake.sent.push(message);
      setTimeout(() => this.answer(message), 0);
    }
    close() {
      if (this.readyState === 3) return;
      this.readyState = 3;
      setTimeout(() => this.onclose?.({ code: 1000 }), 0);
    }
    deliver(data) { if (this.readyState === 1) this.onmessage?.({ data }); }
    // Each message in a task of its own, as a browser delivers them.
    text(message) { setTimeout(() => this.deliver(JSON.stringify(message)), 0); }
    answer(message) {
      if (message.type === "hello") {
        if (config.busy) { this.text(busy()); setTimeout(() => this.close(), 0); return; }
        if (message.instance) {
          if (config.instanceGone || instances[message.instance] !== message.token) {
            this.text({ type: "error", code: "no-instance", id: null, message: "no instance " + message.instance });
            setTimeout(() => this.close(), 0);
            return;
          }
          this.text(hello(message.instance));
          return;
        }
        this.text(made());
        this.text(opening);
      } else if (message.type === "drawn") {
        if (!config.takesDrawn) this.text({ type: "error", code: "bad-field", id: null, message: "a drawn message needs an \"id\"" });
      } else if (message.type === "watch") {
        this.text({ type: "result", id: message.id, value: { type: "undefined" } });
      } else {
        this.text(result(message));
      }
    }
  }
  Object.assign(FakeSocket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
  window.WebSocket = fake.Bridge = FakeSocket;

  fake.syncAnswerTypes = [];
  window.XMLHttpRequest = class {
    open(method, url, async) { this.url = url; this.async = async; this.headers = {}; }
    setRequestHeader(name, value) { this.headers[name.toLowerCase()] = value; }
    getResponseHeader(name) { return name.toLowerCase() === "content-type" ? this.type : null; }
    send(body) {
      const message = JSON.parse(body);
      fake.posts.push(message);
      let status = 200, answer, events = [];
      if (message.type === "hello") {
        if (!config.syncHello) {
          status = 400;
          answer = { type: "error", code: "unknown-type", id: null, message: "a synchronous call carries a call" };
        } else if (config.busy) {
          answer = busy();
        } else {
          answer = made();
          events = [opening];
        }
      } else if (instances[message.instance] !== message.token) {
        answer = { type: "error", code: "no-instance", id: message.id, message: "no instance" };
      } else {
        answer = result(message);
      }
      this.status = status;
      const split = config.splitAnswers !== false && this.headers.accept === "text/x-npvistrel-split";
      this.type = split ? "text/x-npvistrel-split; charset=utf-8" : "application/json; charset=utf-8";
      fake.syncAnswerTypes.push(this.type);
      const text = answer.value?.type === "string" ? answer.value.value : null;
      if (split && text !== null && /^[\x20-\x7e]*$/.test(text) && !/["\\]/.test(text)) {
        const head = { events, answer: { ...answer, value: { type: "string" } } };
        this.responseText = JSON.stringify(head) + "\n" + text;
      } else {
        this.responseText = JSON.stringify({ events, answer });
      }
    }
  };

  // A frame message: four bytes of header length, the header, a few bytes of "JPEG".
  fake.frame = (header) => {
    const head = new TextEncoder().encode(JSON.stringify({ type: "frame", width: 640, height: 480, ...header }));
    const bytes = new Uint8Array(4 + head.length + 4);
    new DataView(bytes.buffer).setUint32(0, head.length, true);
    bytes.set(head, 4);
    bytes.set([0xff, 0xd8, 0xff, 0xd9], 4 + head.length);
    return bytes.buffer;
  };
  fake.socket = () => fake.sockets[fake.sockets.length - 1];
  fake.acknowledged = () => fake.sent.filter((m) => m.type === "drawn").map((m) => m.sequence);
}
