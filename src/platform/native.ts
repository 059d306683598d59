// The one door between the page and the desktop program.
//
// Transport: the desktop program registers the script message handler
// "tavelbrook" with reply. The page posts one JSON text per call:
//   {"kind":"command","name":NAME,"args":{...}}                 program commands
//   {"kind":"plugin","group":GROUP,"command":CMD,"args":{...}}   plug-in commands
// and the answer is a JSON text {"ok":true,"value":V} or
// {"ok":false,"error":E}. E is the command's failure value: a message string,
// or a RegexError object for test_regex, replace_regex and grep_files.
// The answer comes as the message of the promise's rejection: that way the
// program sends it as plain text. An answer made as a script value needs a
// JavaScript VM in the program's own process, and the program ended there,
// in WebKit's allocator, when it let go of one.
// Events come the other way: the program calls
// window.__TAVELBROOK__.dispatch(EVENT, PAYLOAD).
//
// In unit tests the whole transport is replaced with installNativeBackend().

export type NativeFailure = string | { kind: string; [field: string]: unknown };

export class NativeCallError extends Error {
  readonly failure: NativeFailure;
  constructor(failure: NativeFailure) {
    super(typeof failure === 'string' ? failure : JSON.stringify(failure));
    this.name = 'NativeCallError';
    this.failure = failure;
  }
}

export type NativeMessage =
  | { kind: 'command'; name: string; args: Record<string, unknown> }
  | { kind: 'plugin'; group: string; command: string; args: Record<string, unknown> };

export type NativeReply = { ok: true; value: unknown } | { ok: false; error: NativeFailure };

export interface NativeBackend {
  post(message: NativeMessage): Promise<NativeReply>;
}

type Handler = (payload: unknown) => void;

interface WebkitHandler {
  postMessage(body: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, WebkitHandler | undefined> };
    __TAVELBROOK__?: { dispatch(event: string, payload: unknown): void };
  }
}

const listeners = new Map<string, Set<Handler>>();
let backend: NativeBackend | null = null;

/** The program's answer a rejection carries; any other rejection (WebKit's
 * own, for a message it could not take) goes on as it is. */
function answerOf(rejection: unknown): string {
  const text = rejection instanceof Error ? rejection.message : undefined;
  if (text !== undefined && text.startsWith('{"ok":')) return text;
  throw rejection;
}

function webkitBackend(): NativeBackend | null {
  const handler = typeof window !== 'undefined' ? window.webkit?.messageHandlers?.tavelbrook : undefined;
  if (!handler) return null;
  return {
    async post(message) {
      const raw = await handler.postMessage(JSON.stringify(message)).catch(answerOf);
      return JSON.parse(String(raw)) as NativeReply;
    },
  };
}

function currentBackend(): NativeBackend | null {
  if (!backend) backend = webkitBackend();
  return backend;
}

/** Replaces the transport (unit tests); null restores the real one. */
export function installNativeBackend(next: NativeBackend | null): void {
  backend = next;
  listeners.clear();
}

/** True when the page runs inside the desktop program (or a test backend). */
export function isDesktop(): boolean {
  return currentBackend() !== null;
}

async function post(message: NativeMessage): Promise<unknown> {
  const b = currentBackend();
  if (!b) throw new NativeCallError('The desktop program is not available');
  const reply = await b.post(message);
  if (reply.ok) return reply.value;
  throw new NativeCallError(reply.error);
}

/** Calls a program command; rejects with NativeCallError carrying its failure value. */
export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return post({ kind: 'command', name, args }) as Promise<T>;
}

/** Calls a plug-in command. */
export function pluginCall<T>(group: string, command: string, args: Record<string, unknown> = {}): Promise<T> {
  return post({ kind: 'plugin', group, command, args }) as Promise<T>;
}

/** Subscribes to a native event; resolves to the unsubscribe function. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const h = handler as Handler;
  set.add(h);
  return () => {
    listeners.get(event)?.delete(h);
  };
}

/** Delivers a native event to its listeners (called by the program, or by tests). */
export function dispatchNativeEvent(event: string, payload: unknown): void {
  for (const h of [...(listeners.get(event) ?? [])]) {
    try {
      h(payload);
    } catch (err) {
      console.error(`listener for ${event} failed:`, err);
    }
  }
}

if (typeof window !== 'undefined') {
  window.__TAVELBROOK__ = { dispatch: dispatchNativeEvent };
}
