// Edits made in a window onto a long text, carried over to the whole text.
// The test field shows only a few screens of a long text in its element; the
// user edits that element natively (typing, dead keys and input methods all
// go through it), and what changed there is found by comparing the element's
// text before and after and applied to the whole text at the window's place.
//
// A text field reads every line break as a line feed: CR LF and a lone CR
// come back from it as LF. The element shows the window with its breaks so
// read ("shown" text); offsets in the element are offsets in the shown text
// and are turned into offsets in the stored ("raw") text, so that the breaks
// the user did not touch keep their form.

const CR = 13;
const LF = 10;

/** The window's text as a text field shows it: every CR LF and every lone CR read as LF. */
export function shownText(raw: string): string {
  return raw.indexOf('\r') < 0 ? raw : raw.replace(/\r\n?/g, '\n');
}

/** The offset in `raw` of offset `shown` in `shownText(raw)`; a break shown as one LF is passed whole. */
export function rawOffset(raw: string, shown: number): number {
  if (raw.indexOf('\r') < 0) return Math.min(shown, raw.length);
  let r = 0;
  for (let s = 0; s < shown && r < raw.length; s++) r += raw.charCodeAt(r) === CR && raw.charCodeAt(r + 1) === LF ? 2 : 1;
  return r;
}

/** The offset in `shownText(raw)` of offset `at` in `raw`; an offset inside a CR LF counts as after it. */
export function shownOffset(raw: string, at: number): number {
  if (raw.indexOf('\r') < 0) return Math.min(at, raw.length);
  let s = 0;
  let r = 0;
  while (r < at && r < raw.length) {
    r += raw.charCodeAt(r) === CR && raw.charCodeAt(r + 1) === LF ? 2 : 1;
    s++;
  }
  return s;
}

function isHigh(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLow(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/** One change of a text: the code units `from`..`to` of the old text became `insert`. */
export interface TextEdit {
  from: number;
  to: number;
  insert: string;
}

/**
 * The change that turned `before` into `after`, as small as it can be. Where
 * the change could stand in several places (a letter typed next to the same
 * letter), it is put where it ends at `caret`, the caret after the change,
 * as the user made it. A change never starts or ends between the two halves
 * of a surrogate pair.
 */
export function editBetween(before: string, after: string, caret = after.length): TextEdit {
  const most = Math.min(before.length, after.length);
  let head = 0;
  while (head < most && before.charCodeAt(head) === after.charCodeAt(head)) head++;
  let tail = 0;
  while (tail < most - head && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  // The same text on both sides of the change: slide the change back to end at the caret.
  const end = after.length - tail;
  const beforeEnd = before.length - tail;
  const slide = Math.min(end - caret, head);
  if (
    slide > 0 &&
    after.slice(end - slide, end) === after.slice(head - slide, head) &&
    before.slice(beforeEnd - slide, beforeEnd) === before.slice(head - slide, head)
  ) {
    head -= slide;
    tail += slide;
  }
  if (head > 0 && isLow(after.charCodeAt(head)) && isHigh(after.charCodeAt(head - 1))) head--;
  if (tail > 0 && isLow(after.charCodeAt(after.length - tail)) && isHigh(after.charCodeAt(after.length - tail - 1))) tail--;
  return { from: head, to: before.length - tail, insert: after.slice(head, after.length - tail) };
}

/** A text with one edit applied. */
export function applyEdit(text: string, edit: TextEdit): string {
  return text.slice(0, edit.from) + edit.insert + text.slice(edit.to);
}

/** The part of a long text that the field's element holds. */
export interface TextWindow {
  /** Offset of the window's first code unit in the whole text. */
  start: number;
  /** The window's text as stored (its line breaks as they are in the whole text). */
  raw: string;
}

/** A selection in the whole text; `start` <= `end`. */
export interface TextSelection {
  start: number;
  end: number;
  backward: boolean;
}

export interface WindowEdit {
  /** The edit in the whole text. */
  edit: TextEdit;
  /** The window after the edit: what the element now holds. */
  window: TextWindow;
}

/**
 * Carries a change of the element (its shown text went from
 * `shownText(win.raw)` to `after`, with the caret at `caret`) over to the
 * whole text. When the user's selection reaches past the window (Select All,
 * or a selection taller than the window may be), the element only held the
 * part of it in the window, `held` (element offsets); a change that replaced
 * all of that part replaces the whole selection.
 */
export function windowEdit(
  text: string,
  win: TextWindow,
  after: string,
  caret: number,
  selection: TextSelection | null,
  held: { start: number; end: number } | null,
): WindowEdit {
  const local = editBetween(shownText(win.raw), after, caret);
  let from = win.start + rawOffset(win.raw, local.from);
  let to = win.start + rawOffset(win.raw, local.to);
  if (selection && held && held.start < held.end && local.from <= held.start && local.to >= held.end) {
    from = Math.min(from, selection.start);
    to = Math.max(to, selection.end);
  }
  const edit = { from, to, insert: local.insert };
  const next = applyEdit(text, edit);
  const winEnd = win.start + win.raw.length;
  const start = Math.min(win.start, from);
  const end = start + Math.max(0, from - win.start) + edit.insert.length + Math.max(0, winEnd - to);
  return { edit, window: { start, raw: next.slice(start, end) } };
}

// Undo ----------------------------------------------------------------------

interface HistoryEntry {
  /** Applied to the text before, gives the text after. */
  edit: TextEdit;
  /** The text the edit replaced, to undo it. */
  removed: string;
  selectionBefore: TextSelection;
  kind: 'type' | 'delete' | 'other';
  /** Code units the entry holds, for the history's size bound. */
  size: number;
}

/** Steps kept, and code units kept across all of them: a few 16 MiB pastes are remembered, not a hundred. */
const MAX_STEPS = 200;
const MAX_UNITS = 64 * 1024 * 1024;

function kindOf(edit: TextEdit): HistoryEntry['kind'] {
  if (edit.insert === '' && edit.to > edit.from) return 'delete';
  if (edit.from === edit.to && edit.insert.length === 1 && edit.insert !== '\n') return 'type';
  return 'other';
}

export interface Restored {
  text: string;
  /** The edit that turned the text before into `text`. */
  edit: TextEdit;
  selection: TextSelection;
}

/**
 * The field's own undo history. The element's native one cannot serve: it
 * only knows the window, and loses its steps whenever the window moves. Runs
 * of typed characters, and runs of deletions, are undone together, as a
 * native field does.
 */
export class EditHistory {
  private done: HistoryEntry[] = [];
  private undone: HistoryEntry[] = [];
  private units = 0;

  record(before: string, edit: TextEdit, selectionBefore: TextSelection): void {
    const removed = before.slice(edit.from, edit.to);
    const kind = kindOf(edit);
    this.undone = [];
    const last = this.done[this.done.length - 1];
    if (last && kind !== 'other' && last.kind === kind) {
      const lastEnd = last.edit.from + last.edit.insert.length;
      if (kind === 'type' && edit.from === lastEnd) {
        last.edit = { ...last.edit, insert: last.edit.insert + edit.insert };
        last.size++;
        this.units++;
        return;
      }
      // Backspace walks back over the run, Delete stays in its place.
      if (kind === 'delete' && last.edit.insert === '' && (edit.to === last.edit.from || edit.from === last.edit.from)) {
        const joined = edit.to === last.edit.from ? removed + last.removed : last.removed + removed;
        last.edit = { from: Math.min(edit.from, last.edit.from), to: Math.min(edit.from, last.edit.from) + joined.length, insert: '' };
        last.removed = joined;
        last.size += removed.length;
        this.units += removed.length;
        return;
      }
    }
    const size = removed.length + edit.insert.length;
    this.done.push({ edit, removed, selectionBefore, kind, size });
    this.units += size;
    while (this.done.length > MAX_STEPS || (this.units > MAX_UNITS && this.done.length > 1)) {
      this.units -= this.done.shift()!.size;
    }
  }

  /** Forgets every step: the text was replaced from outside the field. */
  clear(): void {
    this.done = [];
    this.undone = [];
    this.units = 0;
  }

  get canUndo(): boolean {
    return this.done.length > 0;
  }

  get canRedo(): boolean {
    return this.undone.length > 0;
  }

  undo(text: string): Restored | null {
    const entry = this.done.pop();
    if (!entry) return null;
    this.undone.push(entry);
    const { from, insert } = entry.edit;
    const edit = { from, to: from + insert.length, insert: entry.removed };
    return { text: applyEdit(text, edit), edit, selection: entry.selectionBefore };
  }

  redo(text: string): Restored | null {
    const entry = this.undone.pop();
    if (!entry) return null;
    this.done.push(entry);
    const at = entry.edit.from + entry.edit.insert.length;
    return { text: applyEdit(text, entry.edit), edit: entry.edit, selection: { start: at, end: at, backward: false } };
  }
}
