// npvistrel.js: the npVistrel document camera from a current browser, through
// npvistrel-bridge on this PC: through the npVistrel browser extension where
// it serves the page (no port), else over ws://127.0.0.1:47815. The bridge
// holds the real plug-in; this script gives the page its object:
//
//   const plugin = await NpVistrel.connect({ video: document.getElementById("vistrel") });
//   await plugin.InitDevice();            // every method gives a Promise of
//   await plugin.StartDevice("0");        // exactly what the plug-in returns
//
// and, for pages written for the plug-in, a compatibility mode that puts
// synchronous methods on the page's <object>/<embed> element
// (NpVistrel.attach, or <script src="npvistrel.js" data-npvistrel-compat>),
// which takes the socket's way: a synchronous answer cannot come through the
// extension. The reference: docs/bridge.md; the protocol: docs/bridge-protocol.md.
//
// This file is the classic-script build (a global NpVistrel); npvistrel.mjs
// is the same code as an ES module (built by build.mjs).
var NpVistrel = (function () {
  "use strict";

  var DEFAULT_PORT = 47815;
  var PROTOCOL_VERSIONS = [1];
  var TROUBLESHOOTING = "docs/bridge.md#troubleshooting";
  var MIME_TYPE = "application/Halvane";
  // Frames the bridge may have on the way before the page acknowledges one,
  // and how old a frame may be (ms since the bridge read the window) and
  // still be drawn: a page that was busy gets the picture of now, not the
  // frames that waited for it.
  var FRAME_CREDIT = 2;
  var DEFAULT_MAX_FRAME_AGE = 100;
  var METHODS = [
    "InitDevice", "StartDevice", "StopDevice", "ReleaseDevice", "GetDeviceCount", "GetVersion",
    "SetResolution", "GetResolution", "SetDeviceAngle", "SetCutPageType", "SetColorMode",
    "SetImagePara", "SetDevicePara", "CaptureImage", "StartRecordingVideo", "StopRecordingVideo",
    "MakeMultiPageFile", "Merge2Images", "ReadIDCard", "EncodeBase64", "FaceVertify",
    "RecognizeBarcode", "GetDeviceDetails", "StartLivingRecognize", "InitFingerRecognizer",
    "ReleaseFingerRecognizer", "CaptureFinger", "MatchFinger", "foo"
  ];
  var EVENTS = ["CatchInitFinishedMessage", "CatchGetFaceImage", "CatchButtonMessage",
                "CatchLivingRecognizeResult"];

  // ---- errors ---------------------------------------------------------------

  // code: "not-running", "blocked" (the browser kept the page from this
  // PC), "busy" (the bridge serves as many pages as it can), "refused",
  // "restarted" (the camera's software crashed or hung and is started
  // again, or the instance is gone), "not-answered" (the device did not
  // answer this call in time), "disconnected", "protocol", "script" (the
  // plug-in call failed, as it would throw in a page), "timeout" (connect()
  // got no hello in time).
  function BridgeError(code, message, details) {
    var error = new Error(message);
    error.name = "NpVistrelError";
    error.code = code;
    if (details) for (var k in details) error[k] = details[k];
    return error;
  }

  // The same error thrown again, from here.
  function copyError(error) {
    var copy = BridgeError(error.code, error.message);
    for (var k in error) copy[k] = error[k];
    return copy;
  }

  function helpLink(options) { return options.troubleshootingUrl || TROUBLESHOOTING; }

  function notRunning(port, options) {
    return BridgeError("not-running",
      "npVistrel bridge is not running on this PC (nothing answers on 127.0.0.1:" + port +
      "). Start npvistrel-bridge.exe (it starts at logon once installed); see " + helpLink(options),
      { port: port });
  }

  function refused(port, options) {
    return BridgeError("refused",
      "npVistrel bridge refused this page: its origin " + location.origin +
      " is not in the counter's AllowedOrigins (site-lock policy), or the page is not served " +
      "over http(s); see " + helpLink(options),
      { port: port, origin: location.origin });
  }

  // The browser's rule for the loopback interface (Local Network Access)
  // kept the page from the bridge. `why`: "insecure", a plain-http page of
  // the public network, which no permission lets through; "denied", the
  // site has not been allowed (the user said no, or was never asked).
  function blocked(port, options, why) {
    var what = why === "insecure"
      ? "this page is served over plain http from the public network, and the browser lets no such " +
        "page reach this PC. Serve the page over https; then allow the site when the browser asks, " +
        "or have IT list " + location.origin + " in the browser policy LocalNetworkAccessAllowedForUrls"
      : "the browser has not allowed " + location.origin + " to reach devices on this PC. Allow the " +
        "site when the browser asks (or in the site's settings: Local network access), or have IT " +
        "list it in the browser policy LocalNetworkAccessAllowedForUrls";
    return BridgeError("blocked", "npVistrel bridge cannot be reached: " + what + "; see " +
                       helpLink(options), { port: port, origin: location.origin });
  }

  function busy(answer, options) {
    var limit = typeof answer.limit === "number" ? answer.limit : undefined;
    return BridgeError("busy",
      "npVistrel bridge is already serving " +
      (limit ? "the " + limit + " pages" : "as many pages as") + " it can take at once: close " +
      "another page or tab that uses the camera, then try again; see " + helpLink(options),
      { limit: limit, bridgeCode: "busy" });
  }

  // A hello the bridge did not take.
  function helloRefusal(answer, options) {
    if (answer.code === "busy") return busy(answer, options);
    return answerError(answer);
  }

  // The error a call (or a hello) was answered with: "restarted" when the
  // camera's software crashed or hung meanwhile and the bridge starts it
  // again, "not-answered" for the call that hung, "protocol" for the rest.
  function answerError(answer) {
    var code = answer.code === "not-answered" ? "not-answered"
             : answer.code === "restarting" || answer.code === "no-instance" ? "restarted"
             : "protocol";
    return BridgeError(code, "npVistrel bridge: " + answer.message, { bridgeCode: answer.code });
  }

  // ---- why the bridge cannot be reached ----------------------------------------

  // A page of this PC or of the local network: Chromium (156) checks neither
  // when it reaches the loopback interface.
  function onLocalAddress(hostname) {
    var host = hostname.toLowerCase().replace(/^\[|\]$/g, "");
    if (host === "localhost" || /\.localhost$/.test(host) || host === "::1") return true;
    var ip = /^(\d+)\.(\d+)\.\d+\.\d+$/.exec(host);
    if (ip) {
      var a = Number(ip[1]), b = Number(ip[2]);
      return a === 127 || a === 10 || (a === 172 && b >= 16 && b < 32) || (a === 192 && b === 168) ||
             (a === 169 && b === 254);
    }
    return /^f[cd][0-9a-f]{2}:/.test(host) || /^fe[89ab][0-9a-f]:/.test(host);
  }

  // The page's permission to reach the loopback interface: "granted",
  // "denied", "prompt", or null in a browser without the rule. The name is
  // "loopback-network" (Chromium also knows the older "local-network-access";
  // an unknown name rejects).
  function loopbackPermission() {
    if (typeof navigator === "undefined" || !navigator.permissions || !navigator.permissions.query)
      return Promise.resolve(null);
    var names = ["loopback-network", "local-network-access"];
    function ask(i) {
      if (i === names.length) return Promise.resolve(null);
      return navigator.permissions.query({ name: names[i] }).then(
        function (status) { return status.state; }, function () { return ask(i + 1); });
    }
    return ask(0);
  }

  // Whether the page itself is on the public network, for a plain-http page:
  // there the permission reads "denied" wherever the page is, but a request
  // that names its target's address space fails unless the target is there.
  // A request to the page's own server named "public" passes and one named
  // "local" fails exactly when the page is public; a browser that does not
  // know the option passes both. Asked once.
  var publicPage = null;
  function pageIsPublic() {
    if (!publicPage) {
      var probe = function (space) {
        return fetch(location.origin + "/", { method: "HEAD", cache: "no-store", credentials: "omit",
                                              redirect: "manual", targetAddressSpace: space })
          .then(function () { return true; }, function () { return false; });
      };
      publicPage = Promise.all([probe("public"), probe("local")]).then(function (passed) {
        return passed[0] && !passed[1];
      });
    }
    return publicPage;
  }

  // Whether the browser's own rule kept this page from the loopback
  // interface: resolves with "insecure", "denied" or null. The browser's
  // refusal looks to a script exactly as a port where nothing listens does;
  // what tells them apart is the page's standing. The rule stops an https
  // page of the public network whose permission is "denied" (the user said
  // no; the browser asks before it tries the port, so this holds whether
  // the bridge runs or not), and every plain-http page of the public network.
  var lastBlock = null;  // the last answer, for the synchronous calls
  function browserBlock() {
    return loopbackPermission().then(function (state) {
      if (state === null || state === "granted" || onLocalAddress(location.hostname)) return null;
      if (window.isSecureContext) return state === "denied" ? "denied" : null;
      return pageIsPublic().then(function (isPublic) { return isPublic ? "insecure" : null; });
    }).then(function (why) { lastBlock = why; return why; }, function () { return null; });
  }

  // Why a socket did not open: any answer to a request that needs no
  // permission of the bridge means it runs and refused the page; no answer
  // means the browser blocked the page, or nothing listens.
  function unreachable(port, options) {
    return fetch(httpUrl(port, "/v1/status"), { mode: "no-cors", cache: "no-store" }).then(
      function () { return refused(port, options); },
      function () {
        return browserBlock().then(function (why) {
          return why ? blocked(port, options, why) : notRunning(port, options);
        });
      });
  }

  // ---- values ---------------------------------------------------------------

  function toWire(value) {
    if (value === undefined) return { type: "undefined" };
    if (value === null || typeof value === "string" || typeof value === "boolean") return value;
    if (typeof value === "number") {
      if (isFinite(value)) return value === Math.floor(value) && Math.abs(value) <= 2147483647
        ? value : { type: "double", value: value };
      return { type: "double", value: isNaN(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity" };
    }
    return { type: "object" };  // objects cannot cross: the plug-in gets an empty one
  }

  function fromWire(typed) {
    switch (typed.type) {
      case "undefined": return undefined;
      case "null": return null;
      // An object stays in the bridge: the page gets an empty stand-in that
      // `new` works on, as on the plug-in's PluginType.
      case "object": return function NpVistrelObject() {};
      case "double": return typeof typed.value === "string" ? Number(typed.value) : typed.value;
      default: return typed.value;
    }
  }

  function eventArgs(message) {
    return message.args.map(fromWire);
  }

  // ---- events ---------------------------------------------------------------

  // As the plug-in raises them: the page's own window.CatchXxx, then a DOM
  // event of that name on the plug-in object and on its element.
  function raise(target, element, name, args) {
    var fn = window[name];
    if (typeof fn === "function") {
      try { fn.apply(window, args); } catch (e) { setTimeout(function () { throw e; }, 0); }
    }
    var detail = { name: name, args: args };
    if (target) target.dispatchEvent(new CustomEvent(name, { detail: detail }));
    if (element) element.dispatchEvent(new CustomEvent("npvistrel:" + name, { detail: detail, bubbles: true }));
  }

  // ---- video ------------------------------------------------------------------

  // A frame message: four bytes (little-endian) giving the length of a JSON
  // header, the header, the JPEG. Null for a message that is not one.
  function parseFrame(data) {
    if (!(data instanceof ArrayBuffer) || data.byteLength < 4) return null;
    var headerLength = new DataView(data).getUint32(0, true);
    if (headerLength === 0 || headerLength > data.byteLength - 4) return null;
    var header;
    try {
      header = JSON.parse(new TextDecoder().decode(new Uint8Array(data, 4, headerLength)));
    } catch (e) {
      return null;
    }
    if (!header || typeof header.sequence !== "number" || typeof header.drawnAt !== "number") return null;
    return { header: header, jpeg: new Uint8Array(data, 4 + headerLength) };
  }

  // The bound on a frame's age: a number of ms (Infinity draws every frame).
  function frameAgeBound(value) {
    return typeof value === "number" && value >= 0 ? value : DEFAULT_MAX_FRAME_AGE;
  }

  // Shows the frames in an <img> inside `container` (or `container` itself
  // when it is an <img>).
  function VideoView(container, width, height) {
    if (container.tagName === "IMG") {
      this.img = container;
    } else {
      this.img = document.createElement("img");
      this.img.width = width;
      this.img.height = height;
      this.img.alt = "npVistrel live video";
      this.img.className = "npvistrel-video";
      this.img.style.display = "block";
      container.appendChild(this.img);
    }
    this.url = null;
    this.frames = 0;
    this.dropped = 0;
    this.lastFrame = null;
  }
  VideoView.prototype.show = function (frame, receivedAt) {
    var previous = this.url;
    this.url = URL.createObjectURL(new Blob([frame.jpeg], { type: "image/jpeg" }));
    this.img.src = this.url;
    if (previous) URL.revokeObjectURL(previous);
    this.frames++;
    var header = frame.header;
    header.receivedAt = receivedAt;
    this.lastFrame = header;
    return header;
  };
  VideoView.prototype.close = function () {
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
  };

  function watchMessage(on) {
    return on ? { type: "watch", video: true, credit: FRAME_CREDIT } : { type: "watch", video: false };
  }

  // ---- the connection ---------------------------------------------------------

  function socketUrl(port) { return "ws://127.0.0.1:" + port + "/v1/socket"; }
  function httpUrl(port, path) { return "http://127.0.0.1:" + port + path; }

  // The first message: a new instance of the window's size, or, with
  // `adopt` ({ instance, token }), the instance a synchronous hello made.
  function helloMessage(options, adopt) {
    var hello = { type: "hello", versions: PROTOCOL_VERSIONS };
    if (adopt) {
      hello.instance = adopt.instance;
      hello.token = adopt.token;
      return hello;
    }
    if (options.width) hello.width = options.width;
    if (options.height) hello.height = options.height;
    return hello;
  }

  var DEFAULT_CONNECT_TIMEOUT = 10000;
  function connectTimeout(options) {
    return typeof options.timeout === "number" && options.timeout > 0 ? options.timeout : DEFAULT_CONNECT_TIMEOUT;
  }

  // ---- the carriages: how the protocol's messages travel ------------------------

  // Either way the protocol above is the same. A carriage has send(text),
  // close() and isOpen(), and calls its onopen(), onmessage(data: a string,
  // or an ArrayBuffer for a video frame) and onclose(code, reason).
  function ignore() {}

  // The WebSocket to the bridge's port.
  function SocketCarriage(port) {
    var self = this;
    this.socket = new WebSocket(socketUrl(port));
    this.socket.binaryType = "arraybuffer";
    this.socket.onopen = function () { self.onopen(); };
    this.socket.onmessage = function (m) { self.onmessage(m.data); };
    this.socket.onclose = function (e) { self.onclose(e.code, e.reason); };
  }
  SocketCarriage.prototype.onopen = SocketCarriage.prototype.onmessage = SocketCarriage.prototype.onclose = ignore;
  SocketCarriage.prototype.isOpen = function () { return this.socket.readyState === WebSocket.OPEN; };
  SocketCarriage.prototype.send = function (text) { this.socket.send(text); };
  SocketCarriage.prototype.close = function () { this.socket.close(); };

  // The browser extension: its content script answers on this page's own
  // window, and relays each connection to npvistrel-relay (the messages are
  // told at the top of extension/content.js).
  var EXTENSION_WAIT = 300;  // ms the content script has to answer the probe
  var extensionFound = null;  // the probe's answer, a Promise of a boolean: asked once a page
  var probeAnswered = null;
  var extensionLines = {};   // this script's connections through the extension, by number
  // Far from the numbers of another copy of this script on the page.
  var lastLine = Math.floor(Math.random() * 1e9);

  function toExtension(message) {
    message.npvistrel = "page";
    window.postMessage(message, location.origin === "null" ? "*" : location.origin);
  }

  function fromExtension(event) {
    if (event.source !== window) return;
    var message = event.data;
    if (!message || typeof message !== "object" || message.npvistrel !== "extension") return;
    if (message.type === "present") {
      if (probeAnswered) probeAnswered();
      return;
    }
    var line = extensionLines[message.connection];
    if (line) line.take(message);
  }

  // Whether the extension serves this page. Its content script is there
  // before the page's first script runs, so an answer comes at once or never.
  function findExtension() {
    if (!extensionFound) {
      window.addEventListener("message", fromExtension);
      extensionFound = new Promise(function (resolve) {
        var timer = setTimeout(function () { probeAnswered = null; resolve(false); }, EXTENSION_WAIT);
        probeAnswered = function () { clearTimeout(timer); probeAnswered = null; resolve(true); };
        toExtension({ type: "probe" });
      });
    }
    return extensionFound;
  }

  function fromBase64(text) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text).buffer;
    var bytes = atob(text);
    var buffer = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; ++i) buffer[i] = bytes.charCodeAt(i);
    return buffer.buffer;
  }

  function ExtensionCarriage() {
    var self = this;
    this.line = ++lastLine;
    this.open = true;
    this.parts = [];  // of the message on the way: the relay cuts the large ones
    this.partsType = null;
    extensionLines[this.line] = this;
    toExtension({ type: "open", connection: this.line });
    // Open at once, as far as the page can tell: a relay that cannot reach
    // the bridge answers the hello with a close.
    setTimeout(function () { if (self.open) self.onopen(); }, 0);
  }
  ExtensionCarriage.prototype.onopen = ExtensionCarriage.prototype.onmessage = ExtensionCarriage.prototype.onclose = ignore;
  ExtensionCarriage.prototype.isOpen = function () { return this.open; };
  ExtensionCarriage.prototype.send = function (text) {
    if (this.open) toExtension({ type: "text", connection: this.line, data: text });
  };
  ExtensionCarriage.prototype.close = function () {
    if (!this.open) return;
    this.ended();
    toExtension({ type: "close", connection: this.line });
    var self = this;
    setTimeout(function () { self.onclose(1000, ""); }, 0);  // as a socket's close event follows close()
  };
  ExtensionCarriage.prototype.ended = function () {
    this.open = false;
    delete extensionLines[this.line];
  };
  // A message of the relay, or a part of one: text parts are joined into the
  // message's JSON text; binary parts are Base64, joined, then decoded into
  // the frame a socket would have given.
  ExtensionCarriage.prototype.take = function (message) {
    if (message.type === "close") {
      this.ended();
      this.onclose(message.code, message.reason);
      return;
    }
    if ((message.type !== "text" && message.type !== "binary") || typeof message.data !== "string") return;
    if (this.partsType !== message.type) this.parts = [];
    this.parts.push(message.data);
    this.partsType = message.type;
    if (message.more) return;
    var whole = this.parts.join("");
    this.parts = [];
    this.partsType = null;
    if (message.type === "text") {
      this.onmessage(whole);
      return;
    }
    var frame;
    try { frame = fromBase64(whole); } catch (e) { frame = new ArrayBuffer(0); }  // then no frame: ignored
    this.onmessage(frame);
  };

  // Why a connection through the extension ended before the bridge's hello:
  // 1006 when the relay could not reach the bridge or could not be started
  // itself (the reason says which), 1008 when the bridge refused the page.
  function closedBeforeHello(code, reason, port, options) {
    var why = reason ? ": " + reason : "";
    if (code === 1006) {
      return BridgeError("not-running", "npVistrel bridge cannot be reached through the browser extension" + why +
                         "; see " + helpLink(options), { port: port, reason: reason });
    }
    if (code === 1008) return refused(port, options);
    if (code === 1002) return BridgeError("protocol", "npVistrel relay refused the extension's messages" + why);
    return BridgeError("disconnected", "npVistrel bridge closed the connection" + why, { reason: reason });
  }

  // way: "extension" or "socket", to take only that one; by default the
  // extension's when it serves the page, else the socket's.
  function chooseWay(options) {
    var asked = options.way;
    if (asked === "socket") return Promise.resolve("socket");
    if (asked !== undefined && asked !== "extension" && asked !== "auto")
      return Promise.reject(new TypeError('npVistrel: the option way is "extension", "socket" or "auto", not ' + asked));
    return findExtension().then(function (present) {
      if (present) return "extension";
      if (asked !== "extension") return "socket";
      throw BridgeError("not-running", "npVistrel's browser extension does not serve this page (it did not " +
                        "answer): install or enable it, or leave out the option way; see " + helpLink(options),
                        { way: "extension" });
    });
  }

  // Opens a carriage of `way` and says hello. Resolves with { carriage,
  // hello, early }; an error says which way it tried (error.way).
  function openCarriage(way, port, options, adopt) {
    return new Promise(function (resolve, reject) {
      function fail(error) {
        error.way = way;
        reject(error);
      }
      var carriage;
      try {
        carriage = way === "extension" ? new ExtensionCarriage() : new SocketCarriage(port);
      } catch (e) {
        fail(notRunning(port, options));
        return;
      }
      var opened = false, settled = false, greeted = false;
      var early = [];  // events that come right after the hello, until the connection takes the carriage
      // A bridge that takes the connection but says nothing (stuck, or a
      // program that is not the bridge on its port) must not hold the page.
      var limit = connectTimeout(options);
      var timer = setTimeout(function () {
        if (settled) return;
        settled = true;
        carriage.close();
        fail(BridgeError("timeout", "npVistrel bridge did not answer within " + limit / 1000 +
                         " s (the option timeout of connect): it may be starting again after a fault; " +
                         "try again, or see " + helpLink(options), { port: port }));
      }, limit);
      carriage.onopen = function () {
        opened = true;
        carriage.send(JSON.stringify(helloMessage(options, adopt)));
      };
      carriage.onmessage = function (data) {
        if (typeof data !== "string") return;
        var message = JSON.parse(data);
        if (settled) {
          if (greeted && message.type === "event") early.push(message);
          return;
        }
        if (message.type === "hello") {
          settled = greeted = true;
          clearTimeout(timer);
          resolve({ carriage: carriage, hello: message, early: early });
        } else if (message.type === "event") {
          early.push(message);
        } else if (message.type === "error") {
          settled = true;
          clearTimeout(timer);
          carriage.close();
          fail(message.code === "forbidden" && !adopt ? refused(port, options) : helloRefusal(message, options));
        }
      };
      carriage.onclose = function (code, reason) {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        if (way === "extension") fail(closedBeforeHello(code, reason, port, options));
        else if (opened) fail(BridgeError("disconnected", "npVistrel bridge closed the connection"));
        else unreachable(port, options).then(fail);
      };
    });
  }

  function Connection(port, options) {
    this.port = port;
    this.options = options;
    this.nextId = 1;
    this.pending = {};
    this.way = "socket";
    this.carriage = null;
    this.hello = null;
    this.target = null;
    this.element = null;
    this.video = null;
    this.watching = false;
    this.maxFrameAge = frameAgeBound(options.maxFrameAge);
    this.acknowledging = true;  // the bridge takes "drawn" (one from before frame credit does not)
    this.acknowledged = 0;
    this.warnedFrame = false;
    this.closedByPage = false;
    this.reconnecting = null;
    this.opening = false;   // the compatibility mode: a socket's hello is awaited
    this.failure = null;    // the compatibility mode: why its last start failed
  }

  Connection.prototype.attach = function (opened) {
    var self = this;
    this.carriage = opened.carriage;
    this.hello = opened.hello;
    this.acknowledging = true;
    this.acknowledged = 0;
    this.carriage.onmessage = function (data) { self.receive(data); };
    this.carriage.onclose = function () { self.lost(); };
    for (var i = 0; i < opened.early.length; ++i) this.dispatch(opened.early[i]);
  };

  Connection.prototype.receive = function (data) {
    var receivedAt = Date.now();
    if (typeof data === "string") {
      this.dispatch(JSON.parse(data));
      return;
    }
    var frame = parseFrame(data);
    if (!frame) {
      if (!this.warnedFrame) console.warn("npVistrel bridge: a binary message that is not a video frame was ignored");
      this.warnedFrame = true;
      return;
    }
    // A frame that waited too long (the page was busy) is not shown: the
    // next one, read after the page could take it again, is the picture of now.
    if (this.video && receivedAt - frame.header.drawnAt > this.maxFrameAge) {
      this.video.dropped++;
    } else if (this.video) {
      var header = this.video.show(frame, receivedAt);
      if (this.target) this.target.dispatchEvent(new CustomEvent("frame", { detail: header }));
      if (this.element) this.element.dispatchEvent(new CustomEvent("npvistrel:frame", { detail: header, bubbles: true }));
    }
    this.acknowledge(frame.header.sequence);
  };

  // Tells the bridge a frame was taken, so that it may send the next one.
  Connection.prototype.acknowledge = function (sequence) {
    if (!this.acknowledging || !this.carriage || !this.carriage.isOpen()) return;
    this.acknowledged++;
    this.carriage.send(JSON.stringify({ type: "drawn", sequence: sequence }));
  };

  Connection.prototype.dispatch = function (message) {
    if (message.type === "event") {
      raise(this.target, this.element, message.name, eventArgs(message));
      return;
    }
    var waiting = message.id != null ? this.pending[message.id] : undefined;
    if (!waiting) {
      if (message.type === "error" && message.id == null && this.acknowledged > 0) {
        // "drawn" has no id: a bridge from before frame credit refuses it.
        // That bridge keeps one frame on the way by itself.
        if (this.acknowledging) console.warn("npVistrel bridge: this bridge takes no frame acknowledgements; frames come as it sends them");
        this.acknowledging = false;
        return;
      }
      if (message.type === "error") console.warn("npVistrel bridge: " + message.message);
      return;
    }
    delete this.pending[message.id];
    if (message.type === "result") waiting.resolve(fromWire(message.value));
    else if (message.type === "exception") waiting.reject(BridgeError("script", message.message));
    else waiting.reject(answerError(message));
  };

  Connection.prototype.send = function (message) {
    var self = this;
    if (!this.carriage || !this.carriage.isOpen()) {
      return Promise.reject(this.reconnecting
        ? BridgeError("disconnected", "npVistrel bridge connection lost; reconnecting")
        : BridgeError("disconnected", "npVistrel bridge connection is closed"));
    }
    message.id = this.nextId++;
    return new Promise(function (resolve, reject) {
      self.pending[message.id] = { resolve: resolve, reject: reject };
      self.carriage.send(JSON.stringify(message));
    });
  };

  Connection.prototype.lost = function () {
    var pending = this.pending;
    this.pending = {};
    for (var id in pending)
      pending[id].reject(BridgeError("disconnected", "npVistrel bridge connection lost during the call"));
    this.carriage = null;
    if (this.closedByPage || this.options.reconnect === false) return;
    this.reconnect();
  };

  Connection.prototype.reconnect = function () {
    var self = this;
    var previous = this.hello;
    var delay = this.options.reconnectDelay || 1000;
    if (this.target) this.target.dispatchEvent(new CustomEvent("disconnect", { detail: {} }));
    this.reconnecting = new Promise(function (done) {
      function attempt() {
        if (self.closedByPage) return done(false);
        openCarriage(self.way, self.port, self.options).then(function (opened) {
          self.attach(opened);
          self.reconnecting = null;
          var detail = {
            instanceRecreated: true,
            previousInstance: previous && previous.instance,
            instance: opened.hello.instance,
            bridgeRestarted: !previous || previous.bridgeStarted !== opened.hello.bridgeStarted,
            // The camera's software was started again after a fault.
            restartedAfter: previous && (opened.hello.restarts || 0) > (previous.restarts || 0)
              ? opened.hello.lastEnd || "ended" : null
          };
          console.warn("npVistrel bridge: reconnected; the plug-in instance was recreated (" +
                       (detail.restartedAfter ? "the camera's software was started again after a " + detail.restartedAfter
                        : detail.bridgeRestarted ? "the bridge restarted" : "the connection was lost") +
                       "): InitDevice and StartDevice again");
          if (self.watching) self.send(watchMessage(true)).catch(function () {});
          if (self.target) self.target.dispatchEvent(new CustomEvent("reconnect", { detail: detail }));
          done(true);
        }, function () { setTimeout(attempt, delay); });
      }
      setTimeout(attempt, delay);
    });
  };

  Connection.prototype.close = function () {
    this.closedByPage = true;
    if (this.carriage) this.carriage.close();
    if (this.video) this.video.close();
  };

  // ---- the synchronous calls (the compatibility mode) ---------------------------

  // The answer form that puts a long text result after the JSON's line, as
  // it is: no JSON to parse around a 20 MiB image. A bridge that knows it
  // answers with this type; an older one, with JSON.
  var SPLIT_ANSWER = "text/x-npvistrel-split";

  function readSyncAnswer(request) {
    var text = request.responseText;
    var type = request.getResponseHeader("Content-Type") || "";
    var line = type.split(";")[0].trim().toLowerCase() === SPLIT_ANSWER ? text.indexOf("\n") : -1;
    if (line < 0) return JSON.parse(text);
    var body = JSON.parse(text.slice(0, line));
    var answer = body && body.answer;
    if (!answer || answer.type !== "result" || !answer.value || answer.value.type !== "string") return null;
    answer.value.value = text.slice(line + 1);
    return body;
  }

  // One synchronous POST of a message; the bridge's { events, answer }.
  Connection.prototype.post = function (message) {
    var request = new XMLHttpRequest();
    request.open("POST", httpUrl(this.port, "/v1/call"), false);
    // A plain text body and an Accept field need no preflight; the bridge
    // checks the Origin.
    request.setRequestHeader("Content-Type", "text/plain");
    request.setRequestHeader("Accept", SPLIT_ANSWER);
    try {
      request.send(JSON.stringify(message));
    } catch (e) {
      throw this.unreachableNow();
    }
    var body = null;
    try { body = readSyncAnswer(request); } catch (e) { /* not the bridge's */ }
    if (!body || !body.answer || !Array.isArray(body.events))
      throw BridgeError("protocol", "npVistrel bridge: the answer to a synchronous call was not one (HTTP " +
                        request.status + ")");
    return body;
  };

  // Why a synchronous request got no answer, as far as known now: a
  // synchronous request cannot tell a refusal from silence, so the reason
  // found for the last start that failed stands, else what the browser's
  // rule was last found to do.
  Connection.prototype.unreachableNow = function () {
    var known = this.failure;
    if (known && (known.code === "refused" || known.code === "blocked")) return copyError(known);
    return lastBlock ? blocked(this.port, this.options, lastBlock) : notRunning(this.port, this.options);
  };

  // The synchronous hello: the bridge makes the instance at once, and the
  // element's methods answer from then on, as a page written for the plug-in
  // expects at its load. The first paint's events come after the current
  // task, as a first paint follows the layout. False from a bridge that
  // knows no synchronous hello; a BridgeError is thrown when it failed.
  Connection.prototype.helloSync = function () {
    var body = this.post(helloMessage(this.options));
    var answer = body.answer;
    if (answer.type === "hello") {
      this.hello = answer;
      this.failure = null;
      var self = this, events = body.events;
      setTimeout(function () { for (var i = 0; i < events.length; ++i) self.dispatch(events[i]); }, 0);
      return true;
    }
    if (answer.type === "error" && (answer.code === "unknown-type" || answer.code === "bad-field")) return false;
    throw helloRefusal(answer, this.options);
  };

  // The socket for the events and the video: it adopts the instance of the
  // synchronous hello. An instance gone meanwhile (it waits 10 s for its
  // socket) is made anew.
  Connection.prototype.adopt = function () {
    var self = this;
    var hello = this.hello;
    this.opening = true;
    return openCarriage("socket", this.port, this.options, { instance: hello.instance, token: hello.token }).then(
      function (opened) {
        self.opening = false;
        self.attach(opened);
        return self.send(watchMessage(true));
      },
      function (e) {
        self.opening = false;
        if (e.bridgeCode !== "no-instance" && e.bridgeCode !== "forbidden") throw e;
        console.warn("npVistrel bridge: the instance was gone before its socket came (" + e.message +
                     "); a new one is made: InitDevice and StartDevice again");
        return self.openFresh();
      });
  };

  // A socket with an instance of its own (a bridge without the synchronous hello).
  Connection.prototype.openFresh = function () {
    var self = this;
    this.opening = true;
    return openCarriage("socket", this.port, this.options).then(function (opened) {
      self.opening = false;
      self.attach(opened);
      return self.send(watchMessage(true));
    }, function (e) {
      self.opening = false;
      self.failure = e;
      throw e;
    });
  };

  // The compatibility mode's start; settles once the socket has the
  // instance. A failure is the one the element's methods throw meanwhile.
  Connection.prototype.start = function () {
    var self = this;
    var synchronous;
    try {
      synchronous = this.helloSync();
    } catch (e) {
      this.failure = e;
      if (e.code !== "not-running" && e.code !== "blocked" && e.code !== "refused") return Promise.reject(e);
      // Silence: the asynchronous requests tell a refusal and the browser's block.
      return unreachable(this.port, this.options).then(function (why) {
        self.failure = why;
        throw why;
      });
    }
    return synchronous ? this.adopt() : this.openFresh();
  };

  // One synchronous call over HTTP: the events raised during the call are
  // raised first, then the value is returned or the script error thrown.
  // Before there is an instance (the bridge was not running at the page's
  // start) the call starts the connection first.
  Connection.prototype.callSync = function (message) {
    if (!this.hello) {
      if (this.opening) throw BridgeError("disconnected", "npVistrel bridge is not connected yet");
      this.start().catch(function () { /* this.failure tells */ });
      if (!this.hello) {
        throw this.failure ? copyError(this.failure)
                           : BridgeError("disconnected", "npVistrel bridge is not connected yet");
      }
    }
    message.id = this.nextId++;
    message.instance = this.hello.instance;
    message.token = this.hello.token;
    var body = this.post(message);
    for (var i = 0; i < body.events.length; ++i) this.dispatch(body.events[i]);
    var answer = body.answer;
    if (answer.type === "result") return fromWire(answer.value);
    if (answer.type === "exception") throw BridgeError("script", answer.message);
    throw answerError(answer);
  };

  // ---- the Promise mode -------------------------------------------------------

  function makePlugin(connection) {
    var plugin = new EventTarget();
    METHODS.forEach(function (name) {
      plugin[name] = function () {
        return connection.send({ type: "call", method: name, args: Array.prototype.map.call(arguments, toWire) });
      };
    });
    plugin.callDefault = function () {
      return connection.send({ type: "callDefault", args: Array.prototype.map.call(arguments, toWire) });
    };
    plugin.get = function (property) { return connection.send({ type: "get", property: property }); };
    plugin.set = function (property, value) {
      return connection.send({ type: "set", property: property, value: toWire(value) });
    };
    Object.defineProperty(plugin, "bar", { get: function () { return plugin.get("bar"); } });
    Object.defineProperty(plugin, "PluginType", { get: function () { return plugin.get("PluginType"); } });
    plugin.watchVideo = function (on) {
      connection.watching = on !== false;
      return connection.send(watchMessage(connection.watching));
    };
    // The virtual camera only: it reports a device event as a camera would
    // ({ button: 3 }, { face: "C:\\faces\\1.jpg" } or { liveness: 1 }), or
    // fails on purpose ({ fault: "crash", operation: "Qel_CaptureImage" }).
    plugin.simulate = function (what) {
      var message = { type: "simulate" };
      for (var k in what) message[k] = what[k];
      return connection.send(message);
    };
    plugin.close = function () { connection.close(); };
    Object.defineProperty(plugin, "instance", { get: function () { return connection.hello.instance; } });
    Object.defineProperty(plugin, "origin", { get: function () { return connection.hello.origin; } });
    // "extension" or "socket": the way the connection reached the bridge.
    Object.defineProperty(plugin, "way", { get: function () { return connection.way; } });
    Object.defineProperty(plugin, "connected", {
      get: function () { return !!connection.carriage && connection.carriage.isOpen(); }
    });
    Object.defineProperty(plugin, "video", { get: function () { return connection.video; } });
    Object.defineProperty(plugin, "reconnecting", { get: function () { return connection.reconnecting; } });
    connection.target = plugin;
    return plugin;
  }

  function resolveElement(element) {
    if (!element) return null;
    return typeof element === "string" ? document.getElementById(element) : element;
  }

  // options: port (47815), video (an element or its id: the live picture
  // shows there, and frames come only while it is set), width and height
  // of the plug-in window (640 by 480), maxFrameAge (100 ms: an older frame
  // is not shown), reconnect (true), reconnectDelay (1000 ms), timeout
  // (10000 ms: no hello by then rejects with "timeout"), troubleshootingUrl,
  // way ("extension" or "socket" to take only that way; by default the
  // browser extension's when it serves the page, else the socket's).
  function connect(options) {
    options = options || {};
    var port = options.port || DEFAULT_PORT;
    var connection = new Connection(port, options);
    var plugin = makePlugin(connection);
    var videoElement = resolveElement(options.video);
    connection.element = videoElement;
    return chooseWay(options).then(function (way) {
      connection.way = way;
      return openCarriage(way, port, options);
    }).then(function (opened) {
      if (videoElement) {
        connection.video = new VideoView(videoElement, options.width || 640, options.height || 480);
        connection.watching = true;
      }
      connection.attach(opened);
      if (connection.watching) return plugin.watchVideo(true).then(function () { return plugin; });
      return plugin;
    });
  }

  // ---- the compatibility mode --------------------------------------------------

  // Puts the plug-in's methods on `element` (an <object>/<embed> of
  // application/Halvane, or its id) as synchronous calls, shows the live
  // picture where the element stands and raises the page's events as the
  // plug-in does. The methods answer as soon as this returns (the
  // instance is made by a synchronous request); the Promise resolves with
  // the element once the socket for the events and the video is there.
  function attach(element, options) {
    options = options || {};
    element = resolveElement(element);
    if (!element) return Promise.reject(BridgeError("protocol", "npVistrel: no such element"));
    var width = options.width || element.width || element.clientWidth || 640;
    var height = options.height || element.height || element.clientHeight || 480;
    var settings = {};
    for (var k in options) settings[k] = options[k];
    settings.width = +width;
    settings.height = +height;
    var port = settings.port || DEFAULT_PORT;
    var connection = new Connection(port, settings);
    connection.element = element;
    connection.target = null;
    METHODS.forEach(function (name) {
      element[name] = function () {
        return connection.callSync({ type: "call", method: name, args: Array.prototype.map.call(arguments, toWire) });
      };
    });
    Object.defineProperty(element, "bar", {
      configurable: true, get: function () { return connection.callSync({ type: "get", property: "bar" }); },
      set: function (v) { connection.callSync({ type: "set", property: "bar", value: toWire(v) }); }
    });
    Object.defineProperty(element, "PluginType", {
      configurable: true, get: function () { return connection.callSync({ type: "get", property: "PluginType" }); }
    });
    // The live picture where the element stands: an <object> shows its
    // content when it has no plug-in; an <embed> has none, so the picture
    // goes beside it.
    var holder = element;
    if (element.tagName === "EMBED") {
      holder = document.createElement("span");
      element.parentNode.insertBefore(holder, element.nextSibling);
      element.style.display = "none";
    } else {
      while (element.firstChild) element.removeChild(element.firstChild);
    }
    connection.video = new VideoView(holder, +width, +height);
    connection.watching = true;
    return connection.start().then(function () {
      element.npvistrel = connection;
      return element;
    });
  }

  // Every <object>/<embed> of application/Halvane that no plug-in serves
  // (none in a browser that has the plug-in registered).
  function attachAll(options) {
    if (navigator.mimeTypes && navigator.mimeTypes.namedItem && navigator.mimeTypes.namedItem(MIME_TYPE))
      return Promise.resolve([]);
    var found = document.querySelectorAll('object[type="' + MIME_TYPE + '"], embed[type="' + MIME_TYPE + '"]');
    var all = [];
    for (var i = 0; i < found.length; ++i)
      if (typeof found[i].InitDevice === "undefined" || found[i].npvistrel) all.push(attach(found[i], options));
    return Promise.all(all);
  }

  if (typeof document !== "undefined" && document.currentScript &&
      document.currentScript.hasAttribute("data-npvistrel-compat")) {
    // The port: the script element's data-npvistrel-port, else the page's
    // address (?npvistrel-port=N), else the default; the bound on a frame's
    // age: data-npvistrel-max-frame-age (ms).
    var fromAddress = /[?&]npvistrel-port=(\d+)/.exec(location.search);
    var port = Number(document.currentScript.getAttribute("data-npvistrel-port")) ||
               (fromAddress ? Number(fromAddress[1]) : undefined);
    var maxAge = document.currentScript.getAttribute("data-npvistrel-max-frame-age");
    var start = function () {
      attachAll({ port: port, maxFrameAge: maxAge ? Number(maxAge) : undefined })
        .catch(function (e) { console.error(e.message); });
    };
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
    else start();
  }

  return {
    connect: connect,
    attach: attach,
    attachAll: attachAll,
    methods: METHODS.slice(),
    events: EVENTS.slice(),
    defaultPort: DEFAULT_PORT,
    version: "3.0.47"
  };
})();
