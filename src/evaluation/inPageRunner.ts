// In-page matching off the page's thread. A running RegExp
// cannot be interrupted, so a job is cancelled by ending its worker and a
// new one starts for the next job; each runner owns one worker at a time.
import { decodeReplace, type InPageReplaceResult } from '../model/inPage';
import { compactRows, NO_MATCHES, type MatchRows } from '../model/matchRows';
import type { JobReply, JobRequest } from './inPageJob';

/**
 * Whether a run goes to a worker: a pattern to run on a text, in a page that
 * has workers (the unit tests' page has none). Every run goes, whatever the
 * text's size: a RegExp that backtracks without end (`(.*)(.*)(.*)=` on a
 * few hundred characters) would otherwise hold the page's thread, and the
 * window, for good; and since the session keeps the pattern and the text,
 * the next start would hang on the same run before its first paint. The
 * copy and the round trip cost a small text about as much as a native
 * flavour's request.
 */
export function offThread(pattern: string, text: string): boolean {
  return pattern !== '' && text !== '' && workersAvailable();
}

/**
 * User-timing marks of worker runs, for a benchmark to set the engine's own
 * time against the time until paint: "tb:in-page-match-start" when a run is
 * handed to the worker, "tb:in-page-match" when its answer is back, with
 * the engine's milliseconds in its detail (likewise "…-replace").
 */
export function noteRunStart(kind: 'match' | 'replace'): void {
  const name = `tb:in-page-${kind}-start`;
  performance.clearMarks(name);
  performance.mark(name);
}

export function noteEngineTime(kind: 'match' | 'replace', engineMs: number): void {
  const name = `tb:in-page-${kind}`;
  performance.clearMarks(name);
  performance.mark(name, { detail: { engineMs } });
}

/** The part of a Worker a runner uses; tests hand in their own. */
export interface JobWorker {
  onmessage: ((event: MessageEvent<JobReply>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(request: JobRequest): void;
  terminate(): void;
}

export function spawnJobWorker(): JobWorker {
  return new Worker(new URL('./inPage.worker.ts', import.meta.url), { type: 'module', name: 'in-page-matching' }) as JobWorker;
}

/** Whether this page can run jobs in a worker at all (the unit tests' page cannot). */
export const workersAvailable = (): boolean => typeof Worker !== 'undefined';

export class JobCancelled extends Error {
  constructor() {
    super('superseded by a newer job');
  }
}

export interface MatchJobResult {
  matches: MatchRows;
  engineMs: number;
}

export interface ReplaceJobResult {
  replaced: InPageReplaceResult;
  engineMs: number;
}

type RequestBody<K> = K extends JobRequest['kind'] ? Omit<Extract<JobRequest, { kind: K }>, 'id'> : never;

interface Pending {
  id: number;
  resolve: (reply: JobReply) => void;
  reject: (failure: unknown) => void;
}

export class InPageRunner {
  private worker: JobWorker | null = null;
  private pending: Pending | null = null;
  private nextId = 1;

  constructor(private readonly spawn: () => JobWorker = spawnJobWorker) {}

  match(pattern: string, flags: readonly string[], text: string): Promise<MatchJobResult> {
    return this.post({ kind: 'match', pattern, flags: [...flags], text }).then((reply) => ({
      matches: reply.kind === 'match' ? compactRows(reply.compact, text) : NO_MATCHES,
      engineMs: reply.engineMs,
    }));
  }

  replace(pattern: string, flags: readonly string[], text: string, template: string): Promise<ReplaceJobResult> {
    return this.post({ kind: 'replace', pattern, flags: [...flags], text, template }).then((reply) => ({
      replaced: reply.kind === 'replace' ? decodeReplace(reply.compact, text) : { result: text, count: 0, diff: [] },
      engineMs: reply.engineMs,
    }));
  }

  /**
   * Ends the worker, idle or not, and fails the job in hand with
   * `JobCancelled`; a later job starts a new worker. An idle worker still
   * holds the last big text until its heap is collected.
   */
  dispose(): void {
    this.cancel();
    this.worker?.terminate();
    this.worker = null;
  }

  private cancel(): void {
    if (this.pending) {
      this.worker?.terminate();
      this.worker = null;
      this.pending.reject(new JobCancelled());
      this.pending = null;
    }
  }

  private post(body: RequestBody<JobRequest['kind']>): Promise<JobReply> {
    this.cancel();
    const id = this.nextId++;
    const worker = this.worker ?? this.start();
    return new Promise<JobReply>((resolve, reject) => {
      this.pending = { id, resolve, reject };
      worker.postMessage({ ...body, id } as JobRequest);
    });
  }

  private start(): JobWorker {
    const worker = this.spawn();
    worker.onmessage = (event) => {
      const pending = this.pending;
      // A reply to a job given up on is dropped.
      if (worker !== this.worker || !pending || event.data.id !== pending.id) return;
      this.pending = null;
      pending.resolve(event.data);
    };
    worker.onerror = (event) => {
      if (worker !== this.worker) return;
      // A worker that failed (out of memory, or it never loaded) is not used again.
      event.preventDefault?.();
      worker.terminate();
      this.worker = null;
      const pending = this.pending;
      this.pending = null;
      pending?.reject(new Error('the matching worker failed'));
    };
    this.worker = worker;
    return worker;
  }
}
