// TypeScript declarations for pages that use the npVistrel plug-in
// (npVistrel.dll, MIME type "application/Halvane").
//
// Global declarations for a classic page script: list this file in the
// "files" of the page project's tsconfig.json. They declare
// - NpVistrel.Plugin, the plug-in's scriptable object (the embedding
//   element), with its 28 device methods and its properties;
// - the codes each method gives, as a union of its own (InitDeviceCode,
//   CommandCode, ...; NpVistrel.SdkCode for the camera SDK's codes);
// - the parsed forms of its JSON results (NpVistrel.ResolutionList,
//   NpVistrel.IDCardInfo, NpVistrel.Barcodes, NpVistrel.DeviceDetails);
// - the four page events, as optional functions on Window that the page
//   defines and the plug-in calls.
// The reference that explains every method, code and log line is
// docs/page-api.md.

declare namespace NpVistrel {
  /**
   * A number given as a text of decimal digits only, such as "0" or "1920":
   * no sign, blank, point or exponent. The empty text counts as 0; a value
   * beyond 2147483647 becomes 2147483647. A JavaScript number (or anything
   * else that is not a string) arrives in the plug-in as no text at all, and
   * the method returns -4 without calling the camera.
   */
  type DigitText = string;

  /**
   * A file path, any Unicode text ("D:\\扫描\\第1页.jpg"). The site lock checks
   * it before the camera SDK sees it: device paths, alternate data streams,
   * reserved names (CON, NUL, ...) and network paths are refused, and so is a
   * path outside the folders the policy allows; a relative path is taken into
   * the user's captures folder (%USERPROFILE%\\npVistrelCaptures, made when a
   * relative path first passes). A refused path gives RefusedPathCode (-7), or
   * the empty text. The SDK receives the full path; the plug-in makes no
   * other folder.
   */
  type PathText = string;

  // ---- Codes ---------------------------------------------------------------
  // What each method gives is listed once, in scripting/MethodResults.cpp;
  // tests/types/check-results.mjs holds these declarations to it.

  /**
   * A number that the camera SDK gave, handed to the page unchanged: the
   * error code of a failure. Its values and meanings are the SDK's (the
   * virtual camera's are listed in docs/troubleshooting.md); an SDK that
   * reports 0 after a failure makes it look like success, and only the
   * operation log tells the two apart. `number & {}` is any number while
   * the codes named beside it in a union stay in view: a page compares a
   * result with any SDK code, and switches over the known ones, without a
   * cast.
   */
  type SdkCode = number & {};
  /** A count or a score that the camera SDK gave, handed on unchanged (any number). */
  type SdkNumber = number & {};

  /** An argument that must be a text of digits is not one; the camera was not asked. */
  type NotDigitsCode = -4;
  /** Every device method's number when the page's origin may not use the device. */
  type UnlistedOriginCode = -6;
  /** A method's number when one of its paths is refused by the site lock. */
  type RefusedPathCode = -7;

  /**
   * InitDevice: 0 initialised; -5 the SDK is initialised but the plug-in
   * could not read its own version; 100 the SDK did not initialise; -6 the
   * page's origin may not use the device.
   */
  type InitDeviceCode = 0 | -5 | UnlistedOriginCode | 100;
  /** A command whose arguments are digits: 0 success, -4, -6, or the SDK's code. */
  type CommandCode = 0 | NotDigitsCode | UnlistedOriginCode | SdkCode;
  /** A command with digits and paths: 0 success, -4, -6, -7, or the SDK's code. */
  type FileCommandCode = 0 | NotDigitsCode | UnlistedOriginCode | RefusedPathCode | SdkCode;
  /** A command of paths only: 0 success, -6, -7, or the SDK's code. */
  type PathCommandCode = 0 | UnlistedOriginCode | RefusedPathCode | SdkCode;
  /** A command without arguments: 0 success, -6, or the SDK's code. */
  type ReaderCode = 0 | UnlistedOriginCode | SdkCode;

  /**
   * Any code of a device method that gives one (for a variable that holds
   * the results of several): 0 success, -4, -5, -6, -7, 100, or the SDK's
   * code.
   */
  type Code = InitDeviceCode | FileCommandCode;

  /** Type-only key of JsonText; there is no such value at run time. */
  const jsonOf: unique symbol;

  /**
   * A result text that holds JSON of the type T, or the empty text when there
   * is nothing to report. It is a plain string at run time; the type
   * parameter only records what JSON.parse gives for it.
   */
  type JsonText<T> = string & { readonly [jsonOf]?: T };

  /**
   * The plug-in's scriptable object: the <object> or <embed> element that
   * embeds "application/Halvane", once the plug-in has loaded.
   *
   * Every method blocks the page's script until the camera SDK returns. A call
   * with the wrong number of arguments returns the number -4 (also for the
   * methods that otherwise return text, and except ReleaseFingerRecognizer,
   * which runs all the same); these declarations only allow the right count.
   * A page whose origin may not use the device gets -6 from every method
   * that gives a number, "" from those that give a text, whatever its
   * arguments. A call fails with a script error when memory for its texts
   * cannot be had.
   */
  interface Plugin {
    // ---- Device lifecycle ------------------------------------------------

    /**
     * Initialises the camera SDK and starts the operation log of this
     * element. Call it first.
     * @returns 0 initialised (the log now runs and GetVersion answers);
     *   100 the SDK did not initialise (nothing is logged);
     *   -5 the SDK is initialised but the plug-in could not read its own
     *   version (one log line, then the log stops);
     *   -6 the page's origin may not use the device.
     */
    InitDevice(): InitDeviceCode;

    /**
     * Starts device `device` with live video in this element.
     * @returns 0 started; -4 `device` not digits; -6; else the SDK's code.
     */
    StartDevice(device: DigitText): CommandCode;

    /**
     * Stops device `device` (live video and any recording).
     * @returns 0 stopped; -4 `device` not digits; -6; else the SDK's code.
     */
    StopDevice(device: DigitText): CommandCode;

    /**
     * Releases the camera SDK, then stops the operation log until the next
     * InitDevice. Leaving the page does not release the camera: do it here.
     * @returns nothing (undefined), whatever the SDK answered.
     */
    ReleaseDevice(): undefined;

    /** @returns the number of devices that the SDK reports, or -6. */
    GetDeviceCount(): SdkNumber | UnlistedOriginCode;

    /**
     * @returns the plug-in's version, "3.0.47.0", once InitDevice has
     *   succeeded on this element; the empty text before, and for a page
     *   whose origin may not use the device.
     */
    GetVersion(): string;

    // ---- Video and image settings ----------------------------------------

    /**
     * Sets the video resolution of `device`, one of those GetResolution lists.
     * @returns 0, -4 (an argument not digits), -6 or the SDK's code.
     */
    SetResolution(device: DigitText, width: DigitText, height: DigitText): CommandCode;

    /**
     * The resolutions that `device` offers, in the SDK's order.
     * @returns the JSON of a ResolutionList (possibly with no entries), or the
     *   empty text when `device` is not digits or the page may not use the
     *   device.
     */
    GetResolution(device: DigitText): JsonText<ResolutionList>;

    /**
     * Rotates the video of `device`; the values of `angle` are the SDK's.
     * @returns 0, -4, -6 or the SDK's code.
     */
    SetDeviceAngle(device: DigitText, angle: DigitText): CommandCode;

    /**
     * Sets how `device` crops the page out of the picture; the values of
     * `type` are the SDK's.
     * @returns 0, -4, -6 or the SDK's code.
     */
    SetCutPageType(device: DigitText, type: DigitText): CommandCode;

    /**
     * Sets the colour mode of `device`; the values of `mode` are the SDK's.
     * @returns 0, -4, -6 or the SDK's code.
     */
    SetColorMode(device: DigitText, mode: DigitText): CommandCode;

    /**
     * Sets the numbered image property `property` of `device` to `value`
     * (numbers of the SDK).
     * @returns 0, -4, -6 or the SDK's code.
     */
    SetImagePara(device: DigitText, property: DigitText, value: DigitText): CommandCode;

    /**
     * Sets the numbered device property `property` of `device` to `value`
     * (numbers of the SDK).
     * @returns 0, -4, -6 or the SDK's code.
     */
    SetDevicePara(device: DigitText, property: DigitText, value: DigitText): CommandCode;

    // ---- Capture, recording and files ------------------------------------

    /**
     * Captures a still image of `device` into the file `path`.
     * @returns 0, -4 (`device` not digits), -6, -7 or the SDK's code.
     */
    CaptureImage(device: DigitText, path: PathText): FileCommandCode;

    /**
     * Starts recording the video of `device` into the file `path`.
     * @returns 0, -4 (`device` not digits), -6, -7 or the SDK's code.
     */
    StartRecordingVideo(device: DigitText, path: PathText): FileCommandCode;

    /**
     * Ends a recording by stopping `device`, exactly as StopDevice does: the
     * live video stops too; call StartDevice again to go on.
     * @returns 0, -4 (`device` not digits), -6 or the SDK's code.
     */
    StopRecordingVideo(device: DigitText): CommandCode;

    /**
     * The SDK's multi-page file step on `path`; the meaning of the two
     * options is the SDK's.
     * @returns 0, -4 (an option not digits), -6, -7 or the SDK's code.
     */
    MakeMultiPageFile(path: PathText, option1: DigitText, option2: DigitText): FileCommandCode;

    /**
     * Merges two images into `output`; the values of `mode` are the SDK's.
     * @returns 0, -4 (`mode` not digits), -6, -7 or the SDK's code.
     */
    Merge2Images(image1: PathText, image2: PathText, output: PathText, mode: DigitText): FileCommandCode;

    // ---- Identity card and Base64 ----------------------------------------

    /**
     * Reads the identity card on the reader. The holder's photo is saved as a
     * JPEG at `photoPath` and kept; with the empty text it goes to
     * %TEMP%\QelTemp\IDCardTmp<time stamp>.jpg (the plug-in makes the
     * QelTemp folder when it is missing), which is deleted once encoded.
     * @returns the JSON of an IDCardInfo, with the photo in Base64, or the
     *   empty text when the card could not be read (or the site lock refused
     *   the page or the path).
     */
    ReadIDCard(photoPath: PathText): JsonText<IDCardInfo>;

    /**
     * @returns the Base64 text of the file `path` on one line, or the empty
     *   text when it could not be encoded (or the site lock refused it).
     */
    EncodeBase64(path: PathText): string;

    // ---- Recognition and device information ------------------------------

    /**
     * Compares the faces in two image files.
     * @returns the similarity score as the SDK gives it (its range is the
     *   SDK's), -1 when the comparison failed, -6 or -7.
     */
    FaceVertify(image1: PathText, image2: PathText): SdkNumber | -1 | UnlistedOriginCode | RefusedPathCode;

    /**
     * Decodes the barcodes and QR codes in the image file `path`.
     * @returns the JSON of Barcodes, or the empty text when no code was found
     *   (or the site lock refused the page or the path).
     */
    RecognizeBarcode(path: PathText): JsonText<Barcodes>;

    /**
     * @returns the JSON of DeviceDetails, always with its four members (a
     *   detail that the SDK could not give is the empty text); the empty text
     *   for a page whose origin may not use the device.
     */
    GetDeviceDetails(): JsonText<DeviceDetails>;

    /**
     * Starts a liveness detection on `device`; the result comes later as the
     * page event CatchLivingRecognizeResult. The meaning of `policy` and the
     * unit of `timeout` are the SDK's.
     * @returns 0 started, -4 (an argument not digits), -6 or the SDK's code.
     */
    StartLivingRecognize(device: DigitText, policy: DigitText, timeout: DigitText): CommandCode;

    // ---- Fingerprint reader ----------------------------------------------

    /** Opens the fingerprint reader. @returns 0 opened, -6, else the SDK's code. */
    InitFingerRecognizer(): ReaderCode;

    /** Closes the fingerprint reader. @returns nothing (undefined). */
    ReleaseFingerRecognizer(): undefined;

    /**
     * Captures one fingerprint; the SDK stores its data in the file `path`.
     * @returns 0 captured, -6, -7, else the SDK's code.
     */
    CaptureFinger(path: PathText): PathCommandCode;

    /**
     * Compares the fingerprint data of two files.
     * @returns 0 they match; -6; -7; else the SDK's code (no match, or a
     *   failure).
     */
    MatchFinger(path1: PathText, path2: PathText): PathCommandCode;

    // ---- Diagnostics, of no use to a page --------------------------------

    /** Does nothing, whatever the arguments. @returns undefined. */
    foo(...args: unknown[]): undefined;

    /**
     * A counter shared by all the plug-in's objects: 17 at the first read,
     * 5 more at every read. Setting it changes nothing.
     */
    readonly bar: number;

    /** A new, empty object at every read; `new` on it gives another one. */
    readonly PluginType: PluginTypeObject;

    /**
     * Calling the element itself as a function (where the browser forwards
     * such a call to the plug-in).
     * @returns "default method return val".
     */
    (...args: unknown[]): string;
  }

  /** The objects of the property PluginType. */
  interface PluginTypeObject {
    new (): PluginTypeObject;
  }

  /** The element as the page finds it in the document. */
  type PluginElement = (HTMLObjectElement | HTMLEmbedElement) & Plugin;

  // ---- JSON results ----------------------------------------------------

  /**
   * GetResolution: each entry is width, "*" and height, such as "1920*1080".
   * @example {"Resolution":["640*480","1280*720","1920*1080"]}
   */
  interface ResolutionList {
    Resolution: string[];
  }

  /**
   * The fields that both forms of the identity-card record have. Values are
   * texts as the SDK delivers them (formats of dates and codes are the
   * SDK's).
   */
  interface IDCardCommonFields {
    name: string;
    sex: string;
    birthday: string;
    /** The card's number (note the upper-case D; see also CardId). */
    cardID: string;
    issueOrgan: string;
    validStart: string;
    validEnd: string;
    sexCode: string;
    nationCode: string;
    appendMsg: string;
    /** A field of its own, distinct from cardID. */
    CardId: string;
    /** The holder's photo, a JPEG in Base64 (empty when it could not be encoded). */
    picBase64: string;
  }

  /** The nation form, for a card whose fifth field is an address. */
  interface IDCardNationForm extends IDCardCommonFields {
    nation: string;
    address: string;
  }

  /**
   * The country form, chosen when the card's fifth field holds nothing but
   * the letters A-Z, a-z and commas (an English name such as "SMITH,JOHN"),
   * and also when that field is empty.
   */
  interface IDCardCountryForm extends IDCardCommonFields {
    country: string;
    englishname: string;
  }

  /**
   * ReadIDCard. Tell the forms apart with `"nation" in card.IDCardInfo`.
   * @example {"IDCardInfo":{"name":"张三","sex":"男","nation":"汉",...,"picBase64":"/9j/4AAQ..."}}
   */
  type IDCardInfo = { IDCardInfo: IDCardNationForm } | { IDCardInfo: IDCardCountryForm };

  /**
   * RecognizeBarcode: one object per code, in the SDK's order, each with one
   * member whose key is the code's type (the SDK's name) and whose value is
   * the decoded text.
   * @example {"Barcode":[{"QRCode":"https://example.com/a?b=1"},{"Code128":"A-0042"}]}
   */
  interface Barcodes {
    Barcode: Array<{ [type: string]: string }>;
  }

  /**
   * GetDeviceDetails. The keys hold blanks: read them with brackets.
   * @example {"Details":{"Company": "Qel","Device Type": "V600","Device VIDPID": "VID_1234&PID_5678","Device Serial Number": "SN0001"}}
   */
  interface DeviceDetails {
    Details: {
      Company: string;
      "Device Type": string;
      "Device VIDPID": string;
      "Device Serial Number": string;
    };
  }
}

// ---- Page events ---------------------------------------------------------
// Functions that the page defines on its window (window.CatchButtonMessage =
// ..., or a top-level function declaration of a classic script) and that the
// plug-in calls. Their return values are not used.
interface Window {
  /**
   * Called once per plug-in element, when its window is first painted. Define
   * it before the element appears in the page, or the call is missed.
   */
  CatchInitFinishedMessage?: () => void;

  /** The camera SDK reported a face image; `path` is the image file's path. */
  CatchGetFaceImage?: (path: string) => void;

  /** A button of the device was pressed; `code` is the SDK's button code. */
  CatchButtonMessage?: (code: number) => void;

  /**
   * The outcome of a liveness detection started by StartLivingRecognize:
   * 1 positive, 0 otherwise.
   */
  CatchLivingRecognizeResult?: (result: 0 | 1) => void;
}
