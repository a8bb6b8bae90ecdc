// Example page script for the npVistrel plug-in: every method, every page
// event and every JSON result, parsed into its type. A classic script for
// index.html, compiled to ES5 for the older browsers that host NPAPI
// plug-ins; in a current browser npvistrel.js serves the same calls through
// the bridge. Its numbers are examples: what angle, crop type, colour mode,
// property numbers, multi-page options, merge mode and liveness policy mean
// is the camera SDK's.

(function () {
  const MIME_TYPE = "application/Halvane";
  const UNLISTED_ORIGIN: NpVistrel.UnlistedOriginCode = -6;
  const REFUSED_PATH: NpVistrel.RefusedPathCode = -7;
  const DEVICE = "0"; // numbers always go to the plug-in as texts of digits
  // Relative names: the plug-in takes them into the user's captures folder,
  // %USERPROFILE%\npVistrelCaptures, which it makes, so they work on a
  // fresh PC. ?folder=C:\Scans\ in the page's address names another folder,
  // which must exist (the camera makes none).
  const FOLDER = folderFromAddress();
  const CAPTURE = FOLDER + "扫描第1页.jpg";
  const SECOND_IMAGE = FOLDER + "scan2.jpg";

  function folderFromAddress(): string {
    const match = /[?&]folder=([^&]*)/.exec(location.search);
    if (match === null) return "";
    const folder = decodeURIComponent(match[1]);
    return folder.charAt(folder.length - 1) === "\\" ? folder : folder + "\\";
  }

  let plugin: NpVistrel.PluginElement | null = null;
  let started = false;
  const pendingOutput: string[] = [];

  function show(text: string): void {
    const output = document.getElementById("output");
    if (output === null) {
      pendingOutput.push(text);
      return;
    }
    output.appendChild(document.createTextNode(text + "\n"));
  }

  // How long the page waits for CatchInitFinishedMessage before it starts
  // on its own: some browsers paint the element before the plug-in has its
  // window, and the event may then come late or not at all.
  const INIT_EVENT_WAIT_MS = 3000;

  interface Found {
    plugin: NpVistrel.PluginElement | null;
    bridgeError: string; // why the bridge did not answer, when it serves the element
  }

  // The plug-in element once it answers; null otherwise. The object itself
  // is the test: some browsers list the plug-in without its MIME types, or
  // not at all, in navigator.plugins and mimeTypes. Through the bridge a
  // method throws the bridge's error (error.code "not-running", "refused",
  // ...), whose message says what to do.
  function findPlugin(): Found {
    const element = document.getElementById("vistrel") as NpVistrel.PluginElement | null;
    if (element === null || typeof element.GetVersion === "undefined") return { plugin: null, bridgeError: "" };
    try {
      // "" before InitDevice
      return { plugin: typeof element.GetVersion() === "string" ? element : null, bridgeError: "" };
    } catch (e) {
      const error = e as { name?: string; code?: string; message?: string };
      return { plugin: null, bridgeError: error.name === "NpVistrelError" ? error.code + ": " + error.message : "" };
    }
  }

  // Which way the element answers: where this browser has no plug-in,
  // npvistrel.js serves the element through the bridge and shows the live
  // picture inside it.
  function servedByBridge(element: HTMLElement): boolean {
    return element.querySelector("img.npvistrel-video") !== null;
  }

  // Starts once, from the event or from the time-out, whichever comes first.
  function startOnce(why: string): void {
    if (plugin !== null) return;
    const found = findPlugin();
    plugin = found.plugin;
    if (plugin === null) {
      if (found.bridgeError !== "") {
        show("The npVistrel bridge does not serve this page: " + found.bridgeError);
        return;
      }
      let hint = "The plug-in element does not answer: is npVistrel.dll installed and loaded?";
      const type = navigator.mimeTypes ? navigator.mimeTypes.namedItem(MIME_TYPE) : null;
      if (type === null) hint += " (this browser lists no plug-in for " + MIME_TYPE + ")";
      show(hint);
      return;
    }
    if (why !== "") show(why);
    show(
      servedByBridge(plugin)
        ? "This browser hosts no plug-in: the page goes through the npVistrel bridge (npvistrel.js)."
        : "The page uses the npVistrel plug-in of this browser."
    );
    start(plugin);
  }

  // A JSON result parsed into its type; null for the empty text (nothing to
  // report) and for the number -4 of a call with a wrong argument count.
  function parseJson<T>(text: NpVistrel.JsonText<T>): T | null {
    if (typeof text !== "string" || text === "") return null;
    return JSON.parse(text) as T;
  }

  function codeText(code: number): string {
    switch (code) {
      case 0:
        return "0 (success)";
      case -4:
        return "-4 (an argument is not a text of digits, or their count is wrong)";
      case UNLISTED_ORIGIN:
        return "-6 (this site may not use the camera: see the security page of the reference)";
      case REFUSED_PATH:
        return "-7 (a path was refused: outside the allowed folders, a network or device path)";
      default:
        return code + " (the camera SDK's error code)";
    }
  }

  function report(what: string, code: number): boolean {
    show(what + ": " + codeText(code));
    return code === 0;
  }

  // ---- Start: InitDevice, StartDevice, the settings ----------------------

  function start(p: NpVistrel.PluginElement): void {
    switch (p.InitDevice()) {
      case 100:
        show("InitDevice: 100, the camera SDK did not initialise (camera, driver, SDK DLL?)");
        return;
      case UNLISTED_ORIGIN:
        show(
          "InitDevice: -6, this site (" + location.origin + ") may not use the camera: the counter's " +
            "site-lock policy does not list it in AllowedOrigins, or the user refused it " +
            "(see docs/security.md); nothing reaches the camera"
        );
        return;
      case -5:
        show("InitDevice: -5, the plug-in could not read its own version; the log is stopped");
        break;
      case 0:
        break;
    }
    show("npVistrel " + p.GetVersion() + ", devices: " + p.GetDeviceCount());
    if (!report("StartDevice", p.StartDevice(DEVICE))) return;
    started = true;

    const list = parseJson(p.GetResolution(DEVICE));
    if (list !== null && list.Resolution.length > 0) {
      show("Resolutions: " + list.Resolution.join(", "));
      const last = list.Resolution[list.Resolution.length - 1].split("*");
      report("SetResolution", p.SetResolution(DEVICE, last[0], last[1]));
    }
    report("SetDeviceAngle", p.SetDeviceAngle(DEVICE, "0"));
    report("SetCutPageType", p.SetCutPageType(DEVICE, "1"));
    report("SetColorMode", p.SetColorMode(DEVICE, "0"));
    report("SetImagePara", p.SetImagePara(DEVICE, "1", "50"));
    report("SetDevicePara", p.SetDevicePara(DEVICE, "1", "0"));
  }

  function stopAndRelease(p: NpVistrel.PluginElement): void {
    if (started) report("StopDevice", p.StopDevice(DEVICE));
    started = false;
    p.ReleaseDevice(); // no value; the log stops after its two lines
    show("ReleaseDevice done");
  }

  // ---- The buttons -------------------------------------------------------

  function showCard(p: NpVistrel.PluginElement): void {
    // "" : a temporary photo under %TEMP%\QelTemp, deleted once encoded.
    const card = parseJson(p.ReadIDCard(""));
    if (card === null) {
      show("ReadIDCard: no card read (see the operation log for the SDK's code)");
      return;
    }
    const fields = card.IDCardInfo;
    if ("nation" in fields) {
      show(fields.name + ", " + fields.nation + ", " + fields.address + ", " + fields.cardID);
    } else {
      show(fields.name + " (" + fields.englishname + "), " + fields.country + ", " + fields.cardID);
    }
    show("valid " + fields.validStart + " to " + fields.validEnd + ", " + fields.issueOrgan);
    show("codes " + fields.sexCode + "/" + fields.nationCode + ", " + fields.CardId + " " + fields.appendMsg);
    const photo = document.getElementById("photo") as HTMLImageElement | null;
    if (photo !== null && fields.picBase64 !== "") {
      photo.src = "data:image/jpeg;base64," + fields.picBase64;
      photo.alt = fields.name + ", " + fields.sex + ", " + fields.birthday;
    }
  }

  function showBarcodes(p: NpVistrel.PluginElement): void {
    const codes = parseJson(p.RecognizeBarcode(CAPTURE));
    if (codes === null) {
      show("RecognizeBarcode: no code found");
      return;
    }
    for (let i = 0; i < codes.Barcode.length; ++i) {
      const item = codes.Barcode[i];
      for (const type in item) {
        if (Object.prototype.hasOwnProperty.call(item, type)) show(type + ": " + item[type]);
      }
    }
  }

  function showDetails(p: NpVistrel.PluginElement): void {
    const details = parseJson(p.GetDeviceDetails());
    if (details === null) return;
    const d = details.Details;
    show(d.Company + " " + d["Device Type"] + ", " + d["Device VIDPID"] + ", " + d["Device Serial Number"]);
  }

  function diagnostics(p: NpVistrel.PluginElement): void {
    p.foo("anything", 1);
    show("bar " + p.bar + ", then " + p.bar);
    const made = new p.PluginType();
    show("PluginType made " + typeof made + "; default call: " + p());
  }

  const actions: { [id: string]: (p: NpVistrel.PluginElement) => void } = {
    capture: function (p) {
      report("CaptureImage", p.CaptureImage(DEVICE, CAPTURE));
    },
    "record-start": function (p) {
      report("StartRecordingVideo", p.StartRecordingVideo(DEVICE, FOLDER + "counter.avi"));
    },
    "record-stop": function (p) {
      // Stops the device as StopDevice does: start it again for live video.
      report("StopRecordingVideo", p.StopRecordingVideo(DEVICE));
      report("StartDevice", p.StartDevice(DEVICE));
    },
    multipage: function (p) {
      report("MakeMultiPageFile", p.MakeMultiPageFile(FOLDER + "pages.pdf", "0", "1"));
    },
    merge: function (p) {
      report("Merge2Images", p.Merge2Images(CAPTURE, SECOND_IMAGE, FOLDER + "merged.jpg", "0"));
    },
    idcard: showCard,
    base64: function (p) {
      const text = p.EncodeBase64(CAPTURE);
      show(text === "" ? "EncodeBase64: could not encode" : "EncodeBase64: " + text.length + " characters");
    },
    face: function (p) {
      const similarity = p.FaceVertify(CAPTURE, SECOND_IMAGE);
      show(similarity === -1 ? "FaceVertify: failed" : "FaceVertify: similarity " + similarity);
    },
    barcode: showBarcodes,
    details: showDetails,
    living: function (p) {
      report("StartLivingRecognize", p.StartLivingRecognize(DEVICE, "0", "30"));
    },
    "finger-open": function (p) {
      report("InitFingerRecognizer", p.InitFingerRecognizer());
    },
    "finger-capture": function (p) {
      report("CaptureFinger", p.CaptureFinger(FOLDER + "finger1.dat"));
    },
    "finger-match": function (p) {
      const code = p.MatchFinger(FOLDER + "finger1.dat", FOLDER + "finger2.dat");
      show(code === 0 ? "MatchFinger: the fingerprints match" : "MatchFinger: no match, " + codeText(code));
    },
    "finger-close": function (p) {
      p.ReleaseFingerRecognizer();
      show("ReleaseFingerRecognizer done");
    },
    stop: stopAndRelease,
    diagnostics: diagnostics,
  };

  function connectButtons(): void {
    while (pendingOutput.length > 0) show(pendingOutput.shift() as string);
    for (const id in actions) {
      const button = document.getElementById(id);
      const action = actions[id];
      if (button === null || action === undefined) continue;
      button.onclick = function () {
        if (plugin === null) show("The plug-in has not started yet.");
        else action(plugin);
      };
    }
  }

  // ---- The page events ---------------------------------------------------

  // The first paint of the plug-in's window: the element is ready and its
  // window exists, the moment to touch the object first and start.
  window.CatchInitFinishedMessage = function () {
    startOnce("");
  };

  window.CatchGetFaceImage = function (path: string) {
    show("Face image: " + path);
  };

  window.CatchButtonMessage = function (code: number) {
    show("Device button " + code);
    if (plugin !== null && started) report("CaptureImage", plugin.CaptureImage(DEVICE, CAPTURE));
  };

  window.CatchLivingRecognizeResult = function (result: 0 | 1) {
    show(result === 1 ? "Liveness: a live person" : "Liveness: not confirmed");
  };

  document.addEventListener("DOMContentLoaded", connectButtons);
  window.addEventListener("load", function () {
    window.setTimeout(function () {
      startOnce(
        "CatchInitFinishedMessage did not come within " + INIT_EVENT_WAIT_MS / 1000 +
          " s; starting because the plug-in answers."
      );
    }, INIT_EVENT_WAIT_MS);
  });
  // Leaving the page does not release the camera.
  window.addEventListener("beforeunload", function () {
    if (plugin !== null) stopAndRelease(plugin);
  });
})();
