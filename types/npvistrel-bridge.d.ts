// TypeScript declarations of npvistrel.js, the page script that reaches the
// npVistrel plug-in through npvistrel-bridge from a current browser. For a
// classic script list this file in the tsconfig's "files" (a global
// NpVistrel); an ES module imports the package "npvistrel". The plug-in's
// own declarations (types/npvistrel.d.ts) give the methods' arguments and
// results: here each method returns a Promise of exactly that.

/// <reference path="npvistrel.d.ts" />

declare namespace NpVistrel {
  /** Why connect or a call failed: error.code tells. */
  interface BridgeError extends Error {
    name: "NpVistrelError";
    /**
     * "not-running": nothing answers on the port (the message has the
     *   troubleshooting link); "blocked": the browser keeps this page from
     *   the PC (Chromium's Local Network Access: a plain-http page of the
     *   public network, or an https page not allowed; the message says what
     *   to do); "busy": the bridge already serves as many pages as it takes
     *   (`limit`); "refused": the bridge refused this page's origin
     *   (site-lock policy) or its Host; "disconnected": the connection was
     *   lost (the bridge stopped or restarted: it reconnects by itself);
     *   "restarted": the camera's software crashed or hung during the call
     *   and is started again (it reconnects by itself), or a synchronous
     *   call found its instance gone; "not-answered": the device did not
     *   answer this call within its time limit; "timeout": connect got no
     *   answer within its timeout; "protocol": the bridge did not take the
     *   message; "script": the plug-in call failed, as it throws in a page.
     */
    code: "not-running" | "blocked" | "busy" | "refused" | "disconnected" | "restarted" | "not-answered" |
          "timeout" | "protocol" | "script";
    /** The bridge's error code, for "protocol", "restarted", "not-answered" and "busy". */
    bridgeCode?: string;
    /** "busy": how many pages the bridge serves at once. */
    limit?: number;
    /** The way connect tried: through the browser extension, or over the socket. */
    way?: Way;
  }

  /** How a page reaches the bridge: the npVistrel browser extension, or the loopback socket. */
  type Way = "extension" | "socket";

  interface ConnectOptions {
    /** The bridge's port: 47815 unless the counter set BridgePort. */
    port?: number;
    /**
     * Where the live picture shows: an element (an <img> is used as it is;
     * into another element an <img> is put) or its id. Frames come only
     * while this is set.
     */
    video?: HTMLElement | string;
    /** The plug-in window's size, as the element's would be (640 by 480). */
    width?: number;
    height?: number;
    /**
     * The oldest a frame may be, in ms since the bridge read the window, and
     * still be shown (100): an older one (the page was busy) is dropped, and
     * the next one shows. Infinity shows every frame.
     */
    maxFrameAge?: number;
    /** Reconnect after the bridge went away (true). */
    reconnect?: boolean;
    /** Milliseconds between reconnection attempts (1000). */
    reconnectDelay?: number;
    /** Milliseconds connect waits for the bridge's answer (10000), then rejects with "timeout". */
    timeout?: number;
    /** Where the error messages send the reader. */
    troubleshootingUrl?: string;
    /**
     * Which way to connect: the extension where it serves the page, else
     * the socket ("auto", the default), or only the one named.
     */
    way?: Way | "auto";
  }

  /** A method of the plug-in, giving a Promise of what the plug-in returns. */
  type Async<F> = F extends (...args: infer A) => infer R ? (...args: A) => Promise<R> : never;

  type DeviceMethodName = Exclude<keyof Plugin, "bar" | "PluginType">;

  /** What a frame of the live video carried. */
  interface FrameInfo {
    type: "frame";
    sequence: number;
    width: number;
    height: number;
    /** When the bridge read the window, ms since 1970. */
    drawnAt: number;
    /** When the page took it, ms since 1970: its age then decided its showing. */
    receivedAt: number;
  }

  interface PageEventDetail {
    name: PageEventName;
    args: unknown[];
  }

  type PageEventName =
    | "CatchInitFinishedMessage"
    | "CatchGetFaceImage"
    | "CatchButtonMessage"
    | "CatchLivingRecognizeResult";

  interface ReconnectDetail {
    /** Always true: the new connection has a new plug-in instance. */
    instanceRecreated: true;
    previousInstance?: string;
    instance: string;
    /** The bridge process is another one than before. */
    bridgeRestarted: boolean;
    /** How the camera's software ended before it was started again, or null when it was not. */
    restartedAfter: "crash" | "hang" | "ended" | null;
  }

  interface BridgePluginEventMap {
    CatchInitFinishedMessage: CustomEvent<PageEventDetail>;
    CatchGetFaceImage: CustomEvent<PageEventDetail>;
    CatchButtonMessage: CustomEvent<PageEventDetail>;
    CatchLivingRecognizeResult: CustomEvent<PageEventDetail>;
    frame: CustomEvent<FrameInfo>;
    disconnect: CustomEvent<{}>;
    reconnect: CustomEvent<ReconnectDetail>;
  }

  /**
   * The plug-in's object through the bridge: the 28 methods (and foo) give
   * Promises; the page events call window.CatchXxx as the plug-in does and
   * are dispatched on this object as DOM events of the same names.
   */
  type BridgePlugin = { [M in Exclude<DeviceMethodName, "foo">]: Async<Plugin[M]> } & {
    foo(...args: unknown[]): Promise<undefined>;
    /** Reads of the plug-in's properties. */
    readonly bar: Promise<number>;
    readonly PluginType: Promise<object>;
    /** The object called as a function: Promise of "default method return val". */
    callDefault(...args: unknown[]): Promise<string>;
    get(property: string): Promise<unknown>;
    set(property: string, value: unknown): Promise<unknown>;
    /** Starts (true) or stops (false) the frames of the live video. */
    watchVideo(on?: boolean): Promise<undefined>;
    /**
     * The virtual camera only (the simulator as SDK): it reports a device
     * event as a camera would, to the page whose StartDevice succeeded last,
     * or makes an operation's call-th call from now (1, the next, by
     * default) crash or hang the bridge's camera part. Rejects with
     * "protocol" (bridgeCode "no-simulator") under the vendor's SDK, and for
     * an event before a StartDevice.
     */
    simulate(what: { button: number } | { face: string } | { liveness: number } |
             { fault: "crash" | "hang"; operation: string; call?: number }): Promise<undefined>;
    close(): void;
    readonly instance: string;
    readonly origin: string;
    /** The way this connection took (a reconnection takes the same). */
    readonly way: Way;
    readonly connected: boolean;
    /** Settles when a reconnection in progress is over; null when none is. */
    readonly reconnecting: Promise<boolean> | null;
    /** The live picture: frames shown, frames dropped as too old, the last one shown. */
    readonly video: { img: HTMLImageElement; frames: number; dropped: number; lastFrame: FrameInfo | null } | null;
    addEventListener<K extends keyof BridgePluginEventMap>(
      type: K, listener: (event: BridgePluginEventMap[K]) => void): void;
  } & EventTarget;

  /** Connects to the bridge: one plug-in instance for this connection. */
  function connect(options?: ConnectOptions): Promise<BridgePlugin>;

  /**
   * The compatibility mode: the plug-in's methods on the element as
   * synchronous calls (synchronous HTTP to the bridge), for pages written
   * for the plug-in. They answer as soon as attach returns (a synchronous
   * request makes the instance); the Promise settles once the socket for
   * the events and the video took it. The element raises
   * "npvistrel:frame" (a CustomEvent<FrameInfo>) for every frame shown.
   */
  function attach(element: HTMLObjectElement | HTMLEmbedElement | string,
                  options?: ConnectOptions): Promise<PluginElement>;
  /** attach for every <object>/<embed> of application/Halvane without a plug-in. */
  function attachAll(options?: ConnectOptions): Promise<PluginElement[]>;

  const methods: readonly string[];
  const events: readonly PageEventName[];
  const defaultPort: number;
  const version: string;
}

declare module "npvistrel" {
  export const connect: typeof NpVistrel.connect;
  export const attach: typeof NpVistrel.attach;
  export const attachAll: typeof NpVistrel.attachAll;
  export const methods: typeof NpVistrel.methods;
  export const events: typeof NpVistrel.events;
  export const defaultPort: typeof NpVistrel.defaultPort;
  export const version: typeof NpVistrel.version;
  const NpVistrelModule: typeof NpVistrel;
  export default NpVistrelModule;
}
