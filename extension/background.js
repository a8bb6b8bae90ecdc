// npVistrel's service worker (Firefox runs it as a background script): for
// each connection a content script opens, it starts the native messaging
// host npvistrel-relay, tells it the page's origin as the browser reported
// it, and carries the messages both ways (docs/bridge-protocol.md, "The way
// through the browser extension"). Either end going away ends the other: a
// page closed mid-call ends its relay, and a relay that ends gives the page
// a close.
"use strict";

var HOST = "com.npvistrel.relay";

// The origin of the frame that opened the port, from the browser, never from
// the page. A browser that gives no sender.origin gives the frame's URL.
function senderOrigin(sender) {
  if (sender && typeof sender.origin === "string" && sender.origin !== "") return sender.origin;
  try {
    return new URL(sender.url).origin;
  } catch (e) {
    return "null";
  }
}

// Why a host port ended: Chromium reports it in runtime.lastError, Firefox
// in the port's own error.
function endReason(host, answered) {
  var error = host.error || chrome.runtime.lastError;
  var why = error && error.message ? error.message : "it exited";
  return answered
    ? "npVistrel relay ended (" + why + ")"
    : "npVistrel relay could not be started (native messaging host " + HOST + ": " + why +
      "); install or repair npVistrel on this PC";
}

chrome.runtime.onConnect.addListener(function (page) {
  if (page.name !== "npvistrel") return;
  var origin = senderOrigin(page.sender);
  var ended = false;
  var answered = false;
  var host;

  function end(code, reason) {
    if (ended) return;
    ended = true;
    try {
      page.postMessage({ type: "close", code: code, reason: reason });
      page.disconnect();
    } catch (e) { /* the page went first */ }
    try { host.disconnect(); } catch (e) { /* already gone */ }
  }

  try {
    host = chrome.runtime.connectNative(HOST);
  } catch (e) {
    ended = true;
    page.postMessage({ type: "close", code: 1006, reason: "npVistrel relay could not be started: " + e.message });
    page.disconnect();
    return;
  }

  host.onMessage.addListener(function (message) {
    if (ended) return;
    answered = true;
    page.postMessage(message);
    // The relay's close is the connection's last word, whether or not it exits.
    if (message && message.type === "close") {
      ended = true;
      page.disconnect();
      host.disconnect();
    }
  });
  host.onDisconnect.addListener(function () {
    end(1006, endReason(host, answered));
  });

  page.onMessage.addListener(function (message) {
    if (ended || !message || message.type !== "text" || typeof message.data !== "string") return;
    // Only the text goes on, in a message of the extension's own making.
    try {
      host.postMessage({ type: "text", data: message.data });
    } catch (e) {
      end(1006, endReason(host, answered));
    }
  });
  page.onDisconnect.addListener(function () {
    void chrome.runtime.lastError;  // a closed frame is no error to report
    ended = true;
    host.disconnect();
  });

  host.postMessage({ type: "open", origin: origin });
});
