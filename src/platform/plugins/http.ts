// The HTTP client plug-in: requests made by the program on the page's behalf,
// to the sites the program allows (AI services, local model servers, the
// product's site). A URL outside them fails before anything is sent.
import { NativeCallError, pluginCall } from '../native';

export interface HttpInit {
  method?: string;
  headers?: Record<string, string>;
  body?: string | null;
  /** Milliseconds for the whole exchange; the program gives the request up
   * after that long (five minutes when not given). */
  timeout?: number;
  signal?: AbortSignal;
}

export interface HttpResponse {
  status: number;
  statusText: string;
  ok: boolean;
  url: string;
  headers: Map<string, string>;
  text(): Promise<string>;
  json<T = unknown>(): Promise<T>;
}

interface SendReply {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
}

/** The peer could not be reached: what a browser's fetch reports as a
 * TypeError, with the program's own description as its message. */
export class HttpNetworkError extends TypeError {
  constructor(message: string) {
    super(message);
    this.name = 'HttpNetworkError';
  }
}

/** The program's failure kinds as a browser's fetch reports them: a peer out
 * of reach as a TypeError, a request that outlived its `timeout` as a
 * DOMException named TimeoutError. */
function fetchFailure(err: unknown): Error | null {
  if (!(err instanceof NativeCallError) || typeof err.failure !== 'object') return null;
  const { kind, message } = err.failure;
  if (kind === 'network') return new HttpNetworkError(typeof message === 'string' ? message : 'network failure');
  if (kind === 'timeout') return new DOMException(typeof message === 'string' ? message : 'timed out', 'TimeoutError');
  return null;
}

function aborted(): Error {
  return new DOMException('The request was aborted', 'AbortError');
}

export async function fetch(url: string, init: HttpInit = {}): Promise<HttpResponse> {
  const { signal } = init;
  if (signal?.aborted) throw aborted();
  const rid = await pluginCall<number>('http', 'fetch', {
    url,
    method: init.method ?? 'GET',
    headers: Object.entries(init.headers ?? {}),
    body: init.body ?? null,
    ...(init.timeout ? { timeout: init.timeout } : {}),
  });
  const cancel = () => {
    void pluginCall('http', 'fetch_cancel', { rid }).catch(() => undefined);
  };
  signal?.addEventListener('abort', cancel, { once: true });
  try {
    const reply = await pluginCall<SendReply>('http', 'fetch_send', { rid });
    if (signal?.aborted) throw aborted();
    // The body is taken at once: a response the caller never reads would
    // otherwise stay held by the program.
    const body = pluginCall<string>('http', 'fetch_read_body', { rid });
    body.catch(() => undefined);
    const text = () => body;
    return {
      status: reply.status,
      statusText: reply.statusText,
      ok: reply.status >= 200 && reply.status < 300,
      url: reply.url,
      headers: new Map(reply.headers.map(([k, v]) => [k.toLowerCase(), v])),
      text,
      async json<T>() {
        return JSON.parse(await text()) as T;
      },
    };
  } catch (err) {
    if (signal?.aborted) throw aborted();
    throw fetchFailure(err) ?? err;
  } finally {
    signal?.removeEventListener('abort', cancel);
  }
}
