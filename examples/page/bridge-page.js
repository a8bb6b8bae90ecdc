// The example page's Promise mode: the same calls as vistrel-page.ts, each
// awaited, against npvistrel-bridge. The files have relative names, which
// the plug-in takes into the user's captures folder
// (%USERPROFILE%\npVistrelCaptures, made by the plug-in), or lie in the
// folder that ?folder=C:\Scans\ of the page's address names (it must exist).
"use strict";
(function () {
  var DEVICE = "0";
  var match = /[?&]folder=([^&]*)/.exec(location.search);
  var FOLDER = match ? decodeURIComponent(match[1]).replace(/\\?$/, "\\") : "";
  var CAPTURE = FOLDER + "scan1.jpg";
  var SECOND = FOLDER + "scan2.jpg";
  var port = /[?&]npvistrel-port=(\d+)/.exec(location.search);
  var plugin = null;

  function show(text) {
    document.getElementById("output").appendChild(document.createTextNode(text + "\n"));
  }

  // The page's own event functions, called as the plug-in calls them.
  window.CatchInitFinishedMessage = function () { show("event CatchInitFinishedMessage"); };
  window.CatchGetFaceImage = function (path) { show("event CatchGetFaceImage " + path); };
  window.CatchButtonMessage = function (code) { show("event CatchButtonMessage " + code); };
  window.CatchLivingRecognizeResult = function (result) { show("event CatchLivingRecognizeResult " + result); };

  async function call(name) {
    var args = Array.prototype.slice.call(arguments, 1);
    var value = await plugin[name].apply(plugin, args);
    var text = typeof value === "string" && value.length > 80 ? value.length + " characters" : JSON.stringify(value);
    show(name + " " + (value === undefined ? "undefined" : text));
    return value;
  }

  async function runAll() {
    if ((await call("InitDevice")) === -6) {
      show("this site (" + location.origin + ") may not use the camera: the counter's site-lock policy does " +
           "not list it in AllowedOrigins, or the user refused it (see docs/security.md)");
      return;
    }
    await call("GetVersion");
    await call("GetDeviceCount");
    await call("StartDevice", DEVICE);
    var list = JSON.parse(await call("GetResolution", DEVICE));
    var last = list.Resolution[list.Resolution.length - 1].split("*");
    await call("SetResolution", DEVICE, last[0], last[1]);
    await call("SetDeviceAngle", DEVICE, "0");
    await call("SetCutPageType", DEVICE, "0");
    await call("SetColorMode", DEVICE, "0");
    await call("SetImagePara", DEVICE, "1", "50");
    await call("SetDevicePara", DEVICE, "0", "30");
    await call("CaptureImage", DEVICE, CAPTURE);
    await call("CaptureImage", DEVICE, SECOND);
    await call("StartRecordingVideo", DEVICE, FOLDER + "counter.avi");
    await call("StopRecordingVideo", DEVICE);
    await call("StartDevice", DEVICE);
    await call("Merge2Images", CAPTURE, SECOND, FOLDER + "merged.jpg", "0");
    await call("ReadIDCard", FOLDER + "card.jpg");
    await call("EncodeBase64", CAPTURE);
    await call("FaceVertify", CAPTURE, SECOND);
    await call("RecognizeBarcode", CAPTURE);
    // Last of the file steps: the multi-page file takes the captures in.
    await call("MakeMultiPageFile", FOLDER + "pages.pdf", "0", "1");
    await call("GetDeviceDetails");
    await call("StartLivingRecognize", DEVICE, "0", "100");
    await call("InitFingerRecognizer");
    await call("CaptureFinger", FOLDER + "finger1.dat");
    await call("CaptureFinger", FOLDER + "finger2.dat");
    await call("MatchFinger", FOLDER + "finger1.dat", FOLDER + "finger1.dat");
    await call("ReleaseFingerRecognizer");
    await call("foo", "anything", 1);
    show("bar " + (await plugin.bar));
    show("PluginType " + typeof (await plugin.PluginType));
    show("default call " + (await plugin.callDefault()));
    show("done");
  }

  function guard(action) {
    return function () {
      if (plugin === null) { show("not connected"); return; }
      action().catch(function (e) { show("error " + e.code + ": " + e.message); });
    };
  }

  document.getElementById("all").onclick = guard(runAll);
  document.getElementById("button").onclick = guard(function () { return plugin.simulate({ button: 3 }); });
  document.getElementById("face").onclick = guard(function () { return plugin.simulate({ face: CAPTURE }); });
  document.getElementById("stop").onclick = guard(async function () {
    await call("StopDevice", DEVICE);
    await call("ReleaseDevice");
  });

  NpVistrel.connect({ video: "vistrel", port: port ? Number(port[1]) : undefined }).then(function (p) {
    plugin = p;
    show("connected: instance " + p.instance + " for " + p.origin);
    p.addEventListener("reconnect", function (e) {
      show("reconnected: the plug-in instance was recreated (" + e.detail.instance + ")");
    });
  }, function (e) {
    show("error " + e.code + ": " + e.message);
  });
})();
