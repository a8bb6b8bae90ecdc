// The extension's two scripts in node, each against a scripted browser API
// (runtime ports, the window): what the content script takes from the page
// and passes on, and what the service worker tells the relay and the page,
// including the branches that Chromium never takes (Firefox's sender
// without origin, its port.error); and the Firefox layout of build.mjs.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { describe, test } from "node:test";
import { build, geckoId, readManifest } from "../../extension/build.mjs";
import * as h from "./harness.mjs";

const source = (file) => fs.readFileSync(path.join(h.root, "extension", file), "utf8");

function fakeEvent() {
  const listeners = [];
  return { addListener: (listener) => listeners.push(listener), fire: (...args) => listeners.forEach((l) => l(...args)) };
}

// A runtime port: what was posted on it, whether it was disconnected.
function fakePort(name, sender) {
  const port = {
    name, sender, posted: [], disconnected: false, onMessage: fakeEvent(), onDisconnect: fakeEvent(),
    postMessage(message) {
      if (port.disconnected) throw new Error("Attempting to use a disconnected port object");
      port.posted.push(structuredClone(message));
    },
    disconnect() { port.disconnected = true; },
  };
  return port;
}

// The service worker with a scripted chrome.runtime. connect(sender) opens a
// content script's port; the host port it made is returned beside it.
function loadBackground() {
  const hosts = [];
  const chrome = { runtime: { lastError: undefined, onConnect: fakeEvent(),
    connectNative(name) { const port = fakePort(name); hosts.push(port); return port; } } };
  vm.runInNewContext(source("background.js"), { chrome, URL });
  return {
    chrome, hosts,
    connect(sender, name = "npvistrel") {
      const page = fakePort(name, sender);
      chrome.runtime.onConnect.fire(page);
      return { page, host: hosts.at(-1) };
    },
    // A host port's end as Chromium reports it: lastError set during the event.
    hostEnds(host, message) {
      chrome.runtime.lastError = message ? { message } : undefined;
      host.onDisconnect.fire(host);
      chrome.runtime.lastError = undefined;
    },
  };
}

describe("the service worker", () => {
  const origins = [
    { what: "the sender's origin", sender: { origin: "https://counter.example", url: "https://counter.example/a/b" },
      origin: "https://counter.example" },
    { what: "the URL's origin where the sender gives none (older Firefox)", sender: { url: "https://b.example:8443/p?q#f" },
      origin: "https://b.example:8443" },
    { what: "an opaque origin as the browser gave it, not the URL's", sender: { origin: "null", url: "https://c.example/" },
      origin: "null" },
    { what: "null where neither is given", sender: {}, origin: "null" },
  ];
  for (const c of origins) {
    test(`the relay's first message is open, with ${c.what}`, () => {
      const { host } = loadBackground().connect(c.sender);
      assert.equal(host.name, "com.npvistrel.relay");
      assert.deepEqual(host.posted, [{ type: "open", origin: c.origin }]);
    });
  }

  test("only the page's texts go on, each in a text message of its own making", () => {
    const { page, host } = loadBackground().connect({ origin: "https://counter.example" });
    const messages = [
      { type: "text", data: '{"type":"hello"}', origin: "https://bank.example", more: true },
      { type: "open", origin: "https://bank.example" },
      { type: "text", data: { type: "open", origin: "https://bank.example" } },
      { type: "binary", data: "AAAA" },
      null,
      { type: "text", data: "" },
    ];
    for (const m of messages) page.onMessage.fire(m);
    assert.deepEqual(host.posted, [{ type: "open", origin: "https://counter.example" },
                                   { type: "text", data: '{"type":"hello"}' }, { type: "text", data: "" }]);
  });

  test("a port of another name starts no relay", () => {
    const background = loadBackground();
    background.connect({ origin: "https://counter.example" }, "something-else");
    assert.equal(background.hosts.length, 0);
  });

  test("the relay's messages reach the page as they came; its close ends both ports", () => {
    const background = loadBackground();
    const { page, host } = background.connect({ origin: "https://counter.example" });
    const sent = [{ type: "text", data: "{\"ty", more: true }, { type: "text", data: "pe\":1}", more: false },
                  { type: "binary", data: "AAAA", more: false }, { type: "close", code: 1000, reason: "bye" }];
    for (const m of sent) host.onMessage.fire(m);
    background.hostEnds(host, "Native host has exited.");
    assert.deepEqual(page.posted, sent);
    assert.deepEqual([page.disconnected, host.disconnected], [true, true]);
  });

  const ends = [
    { what: "a relay Chromium cannot start (runtime.lastError)", answered: false, lastError: "Specified native messaging host not found.",
      reason: "npVistrel relay could not be started (native messaging host com.npvistrel.relay: Specified native messaging host not found.); install or repair npVistrel on this PC" },
    { what: "a relay Firefox cannot start (port.error)", answered: false, portError: "No such native application com.npvistrel.relay",
      reason: "npVistrel relay could not be started (native messaging host com.npvistrel.relay: No such native application com.npvistrel.relay); install or repair npVistrel on this PC" },
    { what: "a relay that exits after answering, without a close", answered: true, lastError: "Native host has exited.",
      reason: "npVistrel relay ended (Native host has exited.)" },
    { what: "a relay that ends with no reason given", answered: true, reason: "npVistrel relay ended (it exited)" },
  ];
  for (const c of ends) {
    test(`${c.what}: the page gets a close 1006 with the reason, then its port ends`, () => {
      const background = loadBackground();
      const { page, host } = background.connect({ origin: "https://counter.example" });
      if (c.answered) host.onMessage.fire({ type: "text", data: "{}", more: false });
      if (c.portError) host.error = { message: c.portError };
      background.hostEnds(host, c.lastError);
      assert.deepEqual(page.posted.at(-1), { type: "close", code: 1006, reason: c.reason });
      assert.equal(page.posted.filter((m) => m.type === "close").length, 1);
      assert.equal(page.disconnected, true);
    });
  }

  test("a page that goes ends its relay; the relay's end then tells no one", () => {
    const background = loadBackground();
    const { page, host } = background.connect({ origin: "https://counter.example" });
    page.onDisconnect.fire(page);
    page.disconnected = true;
    assert.equal(host.disconnected, true);
    background.hostEnds(host, "Native host has exited.");
    host.onMessage.fire({ type: "text", data: "late", more: false });
    assert.deepEqual(page.posted, []);
    page.onMessage.fire({ type: "text", data: "late" });
    assert.deepEqual(host.posted, [{ type: "open", origin: "https://counter.example" }]);
  });
});

// The content script in a scripted window of `origin`. fromPage(data,
// source) dispatches a message event; `posted` has what it posted to the
// page, with the target origin.
function loadContent({ orphaned = false, origin = "https://counter.example" } = {}) {
  const listeners = [], posted = [], ports = [];
  const window = {
    addEventListener: (type, listener) => { if (type === "message") listeners.push(listener); },
    postMessage: (message, target) => posted.push([structuredClone(message), target]),
  };
  const chrome = { runtime: { id: orphaned ? undefined : "nigamglhdcadadiflnfailgicepaopnf", getManifest: () => ({ version: "3.0.47" }),
    connect: ({ name }) => { const port = fakePort(name); ports.push(port); return port; } } };
  vm.runInNewContext(source("content.js"), { window, location: { origin }, chrome });
  return {
    posted, ports,
    fromPage: (data, from = window) => listeners.forEach((l) => l({ source: from, data })),
    toPage: () => posted.map(([message]) => message),
  };
}

describe("the content script", () => {
  const probes = [
    { what: "the page's probe is answered, to the page's origin", data: { npvistrel: "page", type: "probe" },
      answered: [[{ npvistrel: "extension", type: "present", version: "3.0.47" }, "https://counter.example"]] },
    { what: "another window's is not", data: { npvistrel: "page", type: "probe" }, from: {}, answered: [] },
    { what: "one without the marker is not", data: { type: "probe" }, answered: [] },
    { what: "the extension's own message is not taken for the page's", data: { npvistrel: "extension", type: "probe" }, answered: [] },
    { what: "a text message is not", data: "probe", answered: [] },
    { what: "a script whose extension was removed stays silent", data: { npvistrel: "page", type: "probe" },
      orphaned: true, answered: [] },
    { what: "an opaque origin's page gets the answer on its window", data: { npvistrel: "page", type: "probe" },
      origin: "null", answered: [[{ npvistrel: "extension", type: "present", version: "3.0.47" }, "*"]] },
  ];
  for (const c of probes) {
    test(c.what, () => {
      const content = loadContent({ orphaned: c.orphaned, origin: c.origin });
      content.fromPage(c.data, c.from);
      assert.deepEqual(content.posted, c.answered);
    });
  }

  test("opens from another window, without the marker, or with a number that is no number open no port", () => {
    const content = loadContent();
    content.fromPage({ npvistrel: "page", type: "open", connection: 1 }, {});
    content.fromPage({ type: "open", connection: 2 });
    content.fromPage({ npvistrel: "page", type: "open", connection: "3" });
    assert.equal(content.ports.length, 0);
  });

  test("a connection: one port, only the page's text strings go on, the relay's messages come back numbered", () => {
    const content = loadContent();
    content.fromPage({ npvistrel: "page", type: "open", connection: 3, origin: "https://bank.example" });
    content.fromPage({ npvistrel: "page", type: "open", connection: 3 });
    assert.equal(content.ports.length, 1);
    const [port] = content.ports;
    assert.equal(port.name, "npvistrel");
    content.fromPage({ npvistrel: "page", type: "text", connection: 3, data: "{\"type\":\"hello\"}", origin: "https://bank.example" });
    content.fromPage({ npvistrel: "page", type: "text", connection: 3, data: { type: "open" } });
    content.fromPage({ npvistrel: "page", type: "text", connection: 4, data: "{}" });
    content.fromPage({ npvistrel: "page", type: "text", connection: 3, data: "{}" }, {});
    assert.deepEqual(port.posted, [{ type: "text", data: "{\"type\":\"hello\"}" }]);
    port.onMessage.fire({ type: "binary", data: "AAAA", more: true });
    assert.deepEqual(content.toPage(), [{ type: "binary", data: "AAAA", more: true, connection: 3, npvistrel: "extension" }]);
  });

  test("the page's close ends the port and nothing comes back; a text after it goes nowhere", () => {
    const content = loadContent();
    content.fromPage({ npvistrel: "page", type: "open", connection: 5 });
    content.fromPage({ npvistrel: "page", type: "close", connection: 5 });
    const [port] = content.ports;
    assert.equal(port.disconnected, true);
    port.onDisconnect.fire(port);
    content.fromPage({ npvistrel: "page", type: "text", connection: 5, data: "{}" });
    assert.deepEqual([content.toPage(), port.posted], [[], []]);
  });

  const portEnds = [
    { what: "the relay's close is passed on once, though the port ends after it",
      relay: [{ type: "close", code: 1000, reason: "bye" }],
      page: [{ type: "close", code: 1000, reason: "bye", connection: 6, npvistrel: "extension" }] },
    { what: "a port that ends without one gives the page a close 1006", relay: [],
      page: [{ type: "close", connection: 6, code: 1006, reason: "the npVistrel extension ended the connection", npvistrel: "extension" }] },
  ];
  for (const c of portEnds) {
    test(c.what, () => {
      const content = loadContent();
      content.fromPage({ npvistrel: "page", type: "open", connection: 6 });
      const [port] = content.ports;
      for (const m of c.relay) port.onMessage.fire(m);
      port.onDisconnect.fire(port);
      assert.deepEqual(content.toPage(), c.page);
    });
  }
});

describe("the Firefox layout", () => {
  test("the same files and content scripts, background scripts for the service worker, a gecko id, no key", () => {
    const out = h.tempFolder("extension-build");
    const built = build(out);
    const source = readManifest();
    const firefox = JSON.parse(fs.readFileSync(path.join(built.firefox, "manifest.json"), "utf8"));
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(built.chromium, "manifest.json"), "utf8")), source);
    assert.deepEqual(firefox.background, { scripts: [source.background.service_worker] });
    assert.equal(firefox.browser_specific_settings.gecko.id, geckoId);
    assert.equal("key" in firefox, false);
    assert.deepEqual(firefox.content_scripts, source.content_scripts);
    assert.deepEqual(firefox.permissions, source.permissions);
    for (const folder of [built.chromium, built.firefox]) {
      for (const file of [source.background.service_worker, ...source.content_scripts.flatMap((s) => s.js)])
        assert.equal(fs.readFileSync(path.join(folder, file), "utf8"), fs.readFileSync(path.join(h.root, "extension", file), "utf8"));
    }
    fs.rmSync(out, { recursive: true, force: true });
  });
});
