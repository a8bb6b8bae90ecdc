// npVistrel's content script: the page's end of the way to the camera through
// the extension. It runs in every http(s) frame, in the extension's isolated
// world, and carries window.postMessage traffic between the page script
// (npvistrel.js) and the service worker, one runtime port per connection.
// What an origin may do is the bridge's to decide; the origin itself is the
// browser's word (the service worker takes it from the port's sender), never
// the page's.
//
// Messages are plain objects posted on the frame's own window. Only those
// whose event.source is this window and that carry the marker are taken.
//
//   page -> extension   {npvistrel: "page", type: "probe"}
//                       {npvistrel: "page", type: "open",  connection: N}
//                       {npvistrel: "page", type: "text",  connection: N, data: "<protocol message>"}
//                       {npvistrel: "page", type: "close", connection: N}
//   extension -> page   {npvistrel: "extension", type: "present", version: "3.0.47"}
//                       {npvistrel: "extension", connection: N, type: "text" | "binary", data, more}
//                       {npvistrel: "extension", connection: N, type: "close", code, reason}
//
// N is a number the page picks for each of its connections. "text" and
// "binary" are the relay's parts as they came (more: true on all but a
// message's last part); "close" is the last message of a connection, also
// when the extension, not the relay, ended it (code 1006 and the reason).
(function () {
  "use strict";

  var ports = {};  // connection number -> runtime port

  // postMessage reaches only this window; naming its origin keeps an answer
  // from a document that replaced the page in the meantime.
  function toPage(message) {
    message.npvistrel = "extension";
    window.postMessage(message, location.origin === "null" ? "*" : location.origin);
  }

  function closePage(connection, reason) {
    toPage({ type: "close", connection: connection, code: 1006, reason: reason });
  }

  function open(connection) {
    if (ports[connection]) return;
    var port;
    try {
      port = chrome.runtime.connect({ name: "npvistrel" });
    } catch (e) {
      closePage(connection, "the npVistrel extension cannot be reached: " + e.message);
      return;
    }
    ports[connection] = port;
    port.onMessage.addListener(function (message) {
      var out = {};
      for (var key in message) out[key] = message[key];
      out.connection = connection;
      if (message.type === "close") delete ports[connection];
      toPage(out);
    });
    // A port that ends without the relay's close: the service worker went
    // away, or the extension was updated or disabled under the page.
    port.onDisconnect.addListener(function () {
      if (ports[connection] !== port) return;
      delete ports[connection];
      closePage(connection, "the npVistrel extension ended the connection");
    });
  }

  window.addEventListener("message", function (event) {
    if (event.source !== window) return;
    var message = event.data;
    if (!message || typeof message !== "object" || message.npvistrel !== "page") return;
    // A script left behind by an extension that was updated or removed has
    // no runtime: it must not claim to be there.
    if (!chrome.runtime || !chrome.runtime.id) return;
    if (message.type === "probe") {
      toPage({ type: "present", version: chrome.runtime.getManifest().version });
      return;
    }
    var connection = message.connection;
    if (typeof connection !== "number") return;
    var port = ports[connection];
    if (message.type === "open") {
      open(connection);
    } else if (message.type === "text" && port && typeof message.data === "string") {
      try {
        port.postMessage({ type: "text", data: message.data });
      } catch (e) {
        // Disconnected before its onDisconnect came.
        delete ports[connection];
        closePage(connection, "the npVistrel extension ended the connection");
      }
    } else if (message.type === "close" && port) {
      delete ports[connection];
      port.disconnect();
    }
  });
})();
