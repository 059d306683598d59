// The test and replace results the panel shows, routed by flavour. Native
// runs, and in-page runs on texts big enough to go to a worker, are
// asynchronous and may finish in any order: each run carries its own stale
// flag, set when a newer run starts or the panel goes away, and a stale
// reply is dropped.
import { useEffect, useLayoutEffect, useMemo, useState } from 'react';
import { patternText } from '../model/generator';
import { matchCompact, replaceInPage, type DiffSpan } from '../model/inPage';
import { compactRows, listRows, NO_MATCHES, type MatchRows } from '../model/matchRows';
import { asReplaceBlocks, renderReplacement } from '../model/replacement';
import type { RegexModel } from '../model/types';
import { invoke } from '../platform/native';
import { InPageRunner, noteEngineTime, noteRunStart, offThread } from './inPageRunner';
import { characterDiff, spansFromTriples, type ReplaceTriple } from './diff';
import { engineErrorText } from './errorText';
import { OffsetReader, unitForFlavor, unitOfNote, type OffsetUnit } from './offsets';
import { isNativeFlavor, nativeReplacement } from './routing';

export interface ShownMatch {
  match: string;
  index: number;
  groups: Record<string, string>;
  captures: string[];
}

export interface TestResult {
  matches: MatchRows;
  error: string | null;
  loading: boolean;
}

export interface ReplaceResultView {
  result: string;
  /**
   * The number of replacements, or null when the engine does not list them
   * (several engine programs send only the new text): the panel then counts
   * the matches of the same pattern instead.
   */
  count: number | null;
  diff: DiffSpan[];
  loading: boolean;
  /** Why the replace failed; the result is then the text unchanged. */
  error: string | null;
}

interface NativeMatch {
  match?: unknown;
  index?: unknown;
  groups?: unknown;
  captures?: unknown;
  engine_note?: unknown;
}

interface NativeReplace {
  result?: unknown;
  count?: unknown;
  replacements?: unknown;
}

const EMPTY_TEST: TestResult = { matches: NO_MATCHES, error: null, loading: false };

/**
 * The answer of the asynchronous run that `job` stands for (a new token
 * whenever the run's inputs change; null when no run is wanted, which gives
 * `idle`). Until that answer arrives the previous one stays, marked loading
 * from the very render whose inputs changed, so an old count never shows as
 * settled and no extra render is spent on saying so. The run starts before
 * the frame that shows the change is painted. `start` settles with the view
 * to show, failures included.
 */
function useRun<T extends { loading: boolean }>(job: object | null, start: () => Promise<T>, idle: T): T {
  const [answer, setAnswer] = useState<{ job: object | null; view: T }>({ job: null, view: idle });
  useLayoutEffect(() => {
    if (!job) return;
    let stale = false;
    void start().then((view) => {
      if (!stale) setAnswer({ job, view });
    });
    return () => {
      stale = true;
    };
    // `job` changes with every input that `start` reads.
  }, [job]);
  if (!job) {
    // A later run then starts from nothing, not from an answer about an older text.
    if (answer.job !== null) setAnswer({ job: null, view: idle });
    return idle;
  }
  return answer.job === job ? answer.view : { ...answer.view, loading: true };
}

/** `useRun` for in-page runs on a worker. The runner, and with it the worker, is the panel's own and ends with it. */
function useWorkerRun<T extends { loading: boolean }>(job: object | null, start: (runner: InPageRunner) => Promise<T>, failed: T): T {
  const [runner] = useState(() => new InPageRunner());
  useEffect(() => () => runner.dispose(), [runner]);
  // With no big text left the worker goes too, and its memory with it.
  useEffect(() => {
    if (!job) runner.dispose();
  }, [job, runner]);
  return useRun(job, () => start(runner).catch(() => failed), failed);
}

function textRecord(value: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
    for (const [k, v] of Object.entries(value)) out[k] = typeof v === 'string' ? v : '';
  }
  return out;
}

/** Native matches in the panel's shape: UTF-16 positions, non-participating captures as empty text. */
export function shownMatches(reply: unknown, text: string): ShownMatch[] {
  if (!Array.isArray(reply)) return [];
  const reader = new OffsetReader(text);
  return reply.map((raw: NativeMatch) => {
    const match = typeof raw.match === 'string' ? raw.match : '';
    const index = typeof raw.index === 'number' ? raw.index : 0;
    return {
      match,
      index: reader.toUtf16(index, unitOfNote(raw.engine_note)),
      groups: textRecord(raw.groups),
      captures: Array.isArray(raw.captures) ? raw.captures.map((c) => (typeof c === 'string' ? c : '')) : [],
    };
  });
}

function isTriple(v: unknown): v is ReplaceTriple {
  return Array.isArray(v) && v.length === 3 && typeof v[0] === 'number' && typeof v[1] === 'number' && typeof v[2] === 'string';
}

/** A native replace reply in the panel's shape; `unit` is the unit of the answering engine's offsets. */
export function shownReplacement(reply: unknown, text: string, unit: OffsetUnit): Omit<ReplaceResultView, 'loading'> {
  const r = (typeof reply === 'object' && reply !== null ? reply : {}) as NativeReplace;
  const result = typeof r.result === 'string' ? r.result : text;
  const triples = Array.isArray(r.replacements) ? r.replacements.filter(isTriple) : [];
  // An empty list says nothing: it is also what the engines that never list their replacements send.
  const count = triples.length > 0 ? triples.length : null;
  const diff = triples.length > 0 ? spansFromTriples(text, triples, result, unit) : result !== text ? characterDiff(text, result) : [];
  return { result, count, diff, error: null };
}

interface Inputs {
  regex: RegexModel;
  regexString: string;
  testText: string;
}

export function useTestResult({ regex, regexString, testText }: Inputs): TestResult {
  const native = isNativeFlavor(regex.flavor);
  const pattern = native ? patternText(regex) : regexString;
  const flags = regex.flags.join('');
  const flavor = regex.flavor;
  const inWorker = !native && offThread(pattern, testText);
  const job = useMemo(() => (inWorker ? {} : null), [inWorker, pattern, flags, testText]);
  const workerResult = useWorkerRun(
    job,
    async (runner) => {
      noteRunStart('match');
      const { matches, engineMs } = await runner.match(pattern, [...flags], testText);
      noteEngineTime('match', engineMs);
      return { matches, error: null, loading: false };
    },
    EMPTY_TEST,
  );

  const inPage = useMemo(
    () => (native || inWorker ? null : { matches: compactRows(matchCompact(pattern, [...flags], testText), testText), error: null, loading: false }),
    [native, inWorker, pattern, flags, testText],
  );

  const asksNative = native && testText !== '' && regex.body.length > 0;
  const nativeJob = useMemo(() => (asksNative ? {} : null), [asksNative, pattern, flags, testText, flavor]);
  const nativeResult = useRun<TestResult>(
    nativeJob,
    () =>
      invoke<unknown>('test_regex', { pattern, text: testText, flags, flavor }).then(
        (reply) => ({ matches: listRows(shownMatches(reply, testText)), error: null, loading: false }),
        (failure: unknown) => ({ matches: NO_MATCHES, error: engineErrorText(failure, flavor), loading: false }),
      ),
    EMPTY_TEST,
  );

  return inPage ?? (inWorker ? workerResult : nativeResult);
}

interface ReplaceInputs extends Inputs {
  replaceBlocks: readonly unknown[];
  replaceRawOverride: string | null;
  active: boolean;
}

export function useReplaceResult(inputs: ReplaceInputs): ReplaceResultView {
  const { regex, regexString, testText, replaceRawOverride, active } = inputs;
  const native = isNativeFlavor(regex.flavor);
  const pattern = native ? patternText(regex) : regexString;
  const flags = regex.flags.join('');
  const bodyLength = regex.body.length;
  const blocks = useMemo(() => asReplaceBlocks(inputs.replaceBlocks), [inputs.replaceBlocks]);
  const unchanged = useMemo(() => ({ result: testText, count: 0, diff: [], loading: false, error: null }), [testText]);
  const inWorker = !native && active && offThread(pattern, testText);
  const template = useMemo(
    () => (native ? '' : replaceRawOverride ?? renderReplacement(blocks, regex.flavor)),
    [native, replaceRawOverride, blocks, regex.flavor],
  );
  const job = useMemo(() => (inWorker ? {} : null), [inWorker, pattern, flags, testText, template]);
  const workerResult = useWorkerRun<ReplaceResultView>(
    job,
    async (runner) => {
      noteRunStart('replace');
      const { replaced, engineMs } = await runner.replace(pattern, [...flags], testText, template);
      noteEngineTime('replace', engineMs);
      return { ...replaced, loading: false, error: null };
    },
    unchanged,
  );

  const inPage = useMemo(() => {
    if (native || !active || inWorker) return null;
    return { ...replaceInPage(pattern, [...flags], testText, template), loading: false, error: null };
  }, [native, active, inWorker, pattern, flags, testText, template]);

  const flavor = regex.flavor;
  const asksNative = native && active && testText !== '' && bodyLength > 0 && blocks.length > 0;
  const nativeJob = useMemo(() => (asksNative ? {} : null), [asksNative, pattern, flags, testText, flavor, blocks]);
  const nativeResult = useRun<ReplaceResultView>(
    nativeJob,
    () =>
      nativeReplacement(blocks, flavor)
        .then(async ({ replacement, authentic }) => {
          const reply = await invoke<unknown>('replace_regex', { pattern, text: testText, flags, flavor, replacement });
          return shownReplacement(reply, testText, unitForFlavor(flavor, authentic));
        })
        .then(
          (shown) => ({ ...shown, loading: false }),
          (failure: unknown) => ({ ...unchanged, diff: [], error: engineErrorText(failure, flavor) }),
        ),
    unchanged,
  );

  if (inPage) return inPage;
  if (!active) return unchanged;
  return inWorker ? workerResult : nativeResult;
}
