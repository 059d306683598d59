// Difference spans for a native replacement: from the engine's triples when
// it sends them, else from a character difference of old and new text.
import { spansFromOffsets, type DiffSpan } from '../model/inPage';
import { OffsetReader, type OffsetUnit } from './offsets';

export type ReplaceTriple = [start: number, end: number, inserted: string];

/**
 * Spans from replacement triples, whose offsets are in the answering
 * engine's unit. Triples that do not fit the text give the character
 * difference instead.
 */
export function spansFromTriples(text: string, triples: readonly ReplaceTriple[], result: string, unit: OffsetUnit): DiffSpan[] {
  const map = new OffsetReader(text).map(unit);
  const converted: [number, number, string][] = [];
  for (const [s, e, ins] of triples) {
    const a = map(s);
    const b = map(e);
    if (a === null || b === null) return characterDiff(text, result);
    converted.push([a, b, ins]);
  }
  return spansFromOffsets(text, converted) ?? characterDiff(text, result);
}

// Above this many character pairs the run search would stall the page; the
// part is then shown as one deletion and one insertion after its common ends.
const SEARCH_CELLS = 4_000_000;

function diffRange(a: string, i0: number, i1: number, b: string, j0: number, j1: number, out: DiffSpan[]): void {
  if (i0 === i1 && j0 === j1) return;
  if (i0 === i1) {
    out.push({ type: 'insert', text: b.slice(j0, j1) });
    return;
  }
  if (j0 === j1) {
    out.push({ type: 'delete', text: a.slice(i0, i1) });
    return;
  }
  if (i1 - i0 === j1 - j0 && a.slice(i0, i1) === b.slice(j0, j1)) {
    out.push({ type: 'keep', text: a.slice(i0, i1) });
    return;
  }
  if ((i1 - i0) * (j1 - j0) > SEARCH_CELLS) {
    let p = 0;
    while (i0 + p < i1 && j0 + p < j1 && a[i0 + p] === b[j0 + p]) p++;
    let s = 0;
    while (i1 - s > i0 + p && j1 - s > j0 + p && a[i1 - 1 - s] === b[j1 - 1 - s]) s++;
    out.push({ type: 'keep', text: a.slice(i0, i0 + p) });
    out.push({ type: 'delete', text: a.slice(i0 + p, i1 - s) });
    out.push({ type: 'insert', text: b.slice(j0 + p, j1 - s) });
    out.push({ type: 'keep', text: a.slice(i1 - s, i1) });
    return;
  }
  let best = 3;
  let bestA = -1;
  let bestB = -1;
  for (let l = i0; l + best < i1; l++) {
    for (let n = j0; n + best < j1 && l + best < i1; n++) {
      const cap = best + 129;
      let k = 0;
      while (k < cap && l + k < i1 && n + k < j1 && a[l + k] === b[n + k]) k++;
      if (k > best) {
        best = k;
        bestA = l;
        bestB = n;
      }
    }
  }
  if (bestA < 0) {
    out.push({ type: 'delete', text: a.slice(i0, i1) });
    out.push({ type: 'insert', text: b.slice(j0, j1) });
    return;
  }
  diffRange(a, i0, bestA, b, j0, bestB, out);
  out.push({ type: 'keep', text: a.slice(bestA, bestA + best) });
  diffRange(a, bestA + best, i1, b, bestB + best, j1, out);
}

/** Joins spans: empty ones dropped, neighbours of one type merged. */
export function joinSpans(spans: readonly DiffSpan[]): DiffSpan[] {
  const out: DiffSpan[] = [];
  for (const s of spans) {
    if (s.text === '') continue;
    const last = out[out.length - 1];
    if (last && last.type === s.type) last.text += s.text;
    else out.push({ ...s });
  }
  return out;
}

export function characterDiff(a: string, b: string): DiffSpan[] {
  const out: DiffSpan[] = [];
  diffRange(a, 0, a.length, b, 0, b.length, out);
  return joinSpans(out);
}
