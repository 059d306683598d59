// The test text field. Up to some tens of kilobytes the text area holds the
// whole text. A longer text costs WebKit a layout of all of it on every
// change (minutes for a 16 MiB paste), so the text area then holds only the
// lines around what the field shows, in a box that scrolls over spacers as
// tall as the lines left out; as the box scrolls, the lines in the text area
// follow. The user still types into the real element (dead keys and input
// methods work as ever); what changed there is carried over to the whole text
// (textEdits.ts). What the element cannot know about the text beyond its
// window the field does itself: paste, copy and cut of a selection that
// reaches past the window (Select All), Ctrl+Home and Ctrl+End, and undo.
import { useLayoutEffect, useRef } from 'react';
import { fontMetrics } from './WindowedText';
import { blockAt, editBlocks, itemOffsets, shareLayout, sharedLayout, totalHeight, visibleRange, wrappedLines, type TextLayout } from './windowing';
import {
  EditHistory,
  applyEdit,
  editBetween,
  rawOffset,
  shownOffset,
  shownText,
  windowEdit,
  type Restored,
  type TextEdit,
  type TextSelection,
  type TextWindow,
} from './textEdits';

/**
 * Texts up to this many code units are held whole by the text area. Low on
 * purpose: measured in the window, a keystroke into a 100 KB text cost less
 * with the window than with the whole text in the text area, whose layout
 * was the larger part of it.
 */
export const WHOLE_TEXT_LIMIT = 32 * 1024;
/** The window also takes in the selection (a caret scrolled away from, a drag past the view) when that adds at most this many code units. */
const SELECTION_REACH = 16 * 1024;

export interface TestTextFieldProps {
  text: string;
  onChange: (text: string) => void;
  placeholder: string;
  ariaLabel: string;
}

interface Held {
  start: number;
  end: number;
}

const ONE_BLOCK: readonly number[] = [0];

const NO_SELECTION: TextSelection = { start: 0, end: 0, backward: false };

function clampSelection(s: TextSelection, length: number): TextSelection {
  return { start: Math.min(s.start, length), end: Math.min(s.end, length), backward: s.backward };
}

/**
 * Keeps the element, the spacers and the whole text in step. Imperative on
 * purpose: the window moves on every few scroll frames, and neither the
 * element's text nor its selection may go through a render to do so.
 */
class FieldController {
  text = '';
  /** The blocks of a windowed text and their lines; null while the text area holds the whole text. */
  private layout: TextLayout | null = null;
  private offsets: Float64Array = new Float64Array(2);
  private windowed = false;
  private win: TextWindow = { start: 0, raw: '' };
  /** The user's selection in the whole text. */
  private sel: TextSelection = NO_SELECTION;
  /** The element's selection as the field left it when it holds only part of `sel`; null while the element's selection is the user's. */
  private held: Held | null = null;
  private history = new EditHistory();
  private composing: { text: string; sel: TextSelection } | null = null;
  private lineHeight = 21;
  private columns = 40;
  private frame = 0;
  box: HTMLDivElement | null = null;
  area: HTMLTextAreaElement | null = null;
  before: HTMLDivElement | null = null;
  after: HTMLDivElement | null = null;

  constructor(public onChange: (text: string) => void) {}

  // Text ----------------------------------------------------------------

  /** A text set from outside the field (a loaded sample, a cleared canvas): the undo steps no longer fit it. */
  takeText(text: string): void {
    if (text === this.text) return;
    this.text = text;
    this.history.clear();
    this.sel = clampSelection(this.sel, text.length);
    this.relayout();
    this.sync(true);
  }

  private commit(before: string, edit: TextEdit, selBefore: TextSelection): void {
    if (!this.composing) this.history.record(before, edit, selBefore);
    this.onChange(this.text);
  }

  // Layout --------------------------------------------------------------

  private measure(): void {
    const area = this.area;
    if (!area) return;
    const font = fontMetrics(area);
    if (!font) return;
    const style = getComputedStyle(area);
    const width = area.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
    this.lineHeight = font.lineHeight;
    if (width > 0) this.columns = Math.max(1, Math.floor(width / font.charWidth + 1e-6));
  }

  /**
   * Blocks of lines and their heights for a windowed text. After an edit
   * only the blocks near it are walked and measured again (`edit`, applied
   * to the text the blocks were last made for).
   */
  private relayout(edit?: TextEdit): void {
    const wasWindowed = this.windowed;
    this.windowed = this.text.length > WHOLE_TEXT_LIMIT;
    if (this.windowed !== wasWindowed) this.switchMode();
    if (!this.windowed) {
      this.layout = null;
      this.offsets = new Float64Array(2);
      return;
    }
    const text = this.text;
    if (edit && this.layout) {
      this.layout = this.layout.edited(text, editBlocks(this.layout.starts, text, edit.from, edit.to, edit.insert.length));
      shareLayout(this.layout);
    } else {
      if (!wasWindowed) this.measure();
      this.layout = sharedLayout(text);
    }
    const rows = this.layout.rows(this.columns);
    const lineHeight = this.lineHeight;
    this.offsets = itemOffsets(rows.length, (i) => rows[i] * lineHeight, 0);
  }

  /** The box takes over the text area's height when the text area stops scrolling itself, and gives it back. */
  private switchMode(): void {
    const { box, area } = this;
    if (!box || !area) return;
    if (this.windowed) {
      box.style.height = `${area.offsetHeight}px`;
      box.classList.add('test-input-box-windowed');
      area.classList.add('test-input-windowed');
      area.style.height = '';
    } else {
      const height = box.offsetHeight;
      box.classList.remove('test-input-box-windowed');
      area.classList.remove('test-input-windowed');
      box.style.height = '';
      this.before!.style.height = '0px';
      this.after!.style.height = '0px';
      area.style.height = height > 0 ? `${height}px` : '';
    }
  }

  /** Where the blocks start: the one block at 0 while the text area holds the whole text. */
  private get starts(): readonly number[] {
    return this.layout?.starts ?? ONE_BLOCK;
  }

  private blockEnd(i: number): number {
    return i < this.starts.length ? this.starts[i] : this.text.length;
  }

  private blockAt(offset: number): number {
    return blockAt(this.starts, offset);
  }

  private contentTop(): number {
    const box = this.box!;
    return parseFloat(getComputedStyle(box).paddingTop) || 0;
  }

  /** The blocks the window should hold: those in view with a margin, and the selection's when it is near. */
  private wantedBlocks(): { start: number; end: number } {
    const box = this.box!;
    const height = box.clientHeight > 0 ? box.clientHeight : 400;
    const view = visibleRange(this.offsets, box.scrollTop - this.contentTop(), height, Math.max(200, height));
    const first = this.blockAt(this.sel.start);
    const last = this.blockAt(this.sel.end) + 1;
    const start = Math.min(view.start, first);
    const end = Math.max(view.end, last);
    if (this.blockEnd(end) - this.starts[start] <= this.blockEnd(view.end) - this.starts[view.start] + SELECTION_REACH) return { start, end };
    return view;
  }

  // The element -----------------------------------------------------------

  /**
   * Puts the wanted window into the element, sizes the spacers around it and
   * shows the user's selection in it. `full` puts the whole window in anew;
   * otherwise a window that overlaps the old one gains and loses lines at its
   * edges, which leaves the element's selection and its input method alone.
   */
  sync(full = false): void {
    const { box, area } = this;
    if (!box || !area || this.composing) return;
    // Read only where the box scrolls: a read lays the page out at once.
    const scrollTop = this.windowed ? box.scrollTop : 0;
    let next: TextWindow;
    if (this.windowed) {
      const range = this.wantedBlocks();
      const start = this.starts[range.start];
      next = { start, raw: this.text.slice(start, this.blockEnd(range.end)) };
      const top = this.offsets[range.start];
      const bottom = totalHeight(this.offsets, 0) - this.offsets[range.end];
      this.before!.style.height = `${top}px`;
      this.after!.style.height = `${Math.max(0, bottom)}px`;
    } else {
      next = { start: 0, raw: this.text };
    }
    const moved = next.start !== this.win.start || next.raw !== this.win.raw;
    if (moved || full) {
      const areaScrollTop = area.scrollTop;
      if (full || !this.moveEdges(next)) area.value = shownText(next.raw);
      this.win = next;
      // A text area given a new text scrolls to its end; the reader stays where they were.
      if (!this.windowed && area.scrollTop !== areaScrollTop) area.scrollTop = areaScrollTop;
    }
    if (this.windowed) this.fitHeight();
    this.showSelection();
    if (this.windowed && box.scrollTop !== scrollTop) box.scrollTop = scrollTop;
  }

  /** Moves the element's text from the current window to `next` by its edges; false when they do not overlap. */
  private moveEdges(next: TextWindow): boolean {
    const area = this.area!;
    const cur = this.win;
    const curEnd = cur.start + cur.raw.length;
    const nextEnd = next.start + next.raw.length;
    if (next.start >= curEnd || nextEnd <= cur.start || area.value !== shownText(cur.raw)) return false;
    // The tail first: the head's change would move the tail's offsets.
    if (nextEnd < curEnd) {
      const keep = shownOffset(cur.raw, nextEnd - cur.start);
      area.setRangeText('', keep, area.value.length, 'preserve');
    } else if (nextEnd > curEnd) {
      area.setRangeText(shownText(this.text.slice(curEnd, nextEnd)), area.value.length, area.value.length, 'preserve');
    }
    if (next.start > cur.start) {
      area.setRangeText('', 0, shownOffset(cur.raw, next.start - cur.start), 'preserve');
    } else if (next.start < cur.start) {
      area.setRangeText(shownText(this.text.slice(next.start, cur.start)), 0, 0, 'preserve');
    }
    // A CR and an LF that meet at an edge read as one break, not two.
    return area.value === shownText(next.raw);
  }

  /** The text area as tall as its window's lines; the line break that ends a window opens no line of its own. */
  private fitHeight(): void {
    const area = this.area!;
    const range = { start: this.blockAt(this.win.start), end: this.blockAt(this.win.start + this.win.raw.length - 1) + 1 };
    const estimate = this.offsets[range.end] - this.offsets[range.start];
    area.style.height = `${estimate}px`;
    const endsInBreak = /[\r\n]$/.test(this.win.raw) && this.win.start + this.win.raw.length < this.text.length;
    const needed = area.scrollHeight - (endsInBreak ? this.lineHeight : 0);
    if (needed > estimate + 0.5) area.style.height = `${needed}px`;
  }

  /** Shows the part of the user's selection that lies in the window, and notes when that is not all of it. */
  private showSelection(): void {
    const area = this.area!;
    const { start, raw } = this.win;
    const end = start + raw.length;
    const s = shownOffset(raw, Math.min(Math.max(this.sel.start - start, 0), raw.length));
    const e = shownOffset(raw, Math.min(Math.max(this.sel.end - start, 0), raw.length));
    const whole = this.sel.start >= start && this.sel.end <= end;
    if (area.selectionStart !== s || area.selectionEnd !== e) area.setSelectionRange(s, e, this.sel.backward ? 'backward' : 'forward');
    this.held = whole ? null : { start: s, end: e };
  }

  /** The user's selection from the element's, unless the element still shows what the field left it. */
  readSelection(shownLength = this.area?.value.length ?? 0): void {
    const area = this.area;
    if (!area || this.composing) return;
    const s = area.selectionStart;
    const e = area.selectionEnd;
    if (this.held && this.held.start === s && this.held.end === e) return;
    this.held = null;
    const { start, raw } = this.win;
    // Select All from the menu reaches the element only as its whole window selected.
    if (this.windowed && s === 0 && e === shownLength && shownLength > 0 && (start > 0 || start + raw.length < this.text.length)) {
      this.selectAll();
      return;
    }
    this.sel = { start: start + rawOffset(raw, s), end: start + rawOffset(raw, e), backward: area.selectionDirection === 'backward' };
  }

  private selectAll(): void {
    this.sel = { start: 0, end: this.text.length, backward: false };
    this.showSelection();
  }

  // Scrolling -------------------------------------------------------------

  onScroll(): void {
    if (this.frame !== 0 || !this.windowed) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.sync();
    });
  }

  /** Scrolls the box so that offset `at` of the whole text is in view. */
  private reveal(at: number): void {
    const box = this.box;
    if (!box || !this.windowed) return;
    const b = this.blockAt(at);
    const rows = wrappedLines(this.text.slice(this.starts[b], at) + ' ', this.columns) - 1;
    const y = this.contentTop() + this.offsets[b] + rows * this.lineHeight;
    if (y < box.scrollTop) box.scrollTop = y;
    else if (y + this.lineHeight > box.scrollTop + box.clientHeight) box.scrollTop = y + this.lineHeight - box.clientHeight;
  }

  /** After the text changed at the field's own hands: the spacers take the new text's height first, so that the box can scroll to `at`. */
  private show(at: number): void {
    this.sync(true);
    if (!this.windowed) return;
    this.reveal(at);
    this.sync();
  }

  /** Puts the caret (or the selection's moving end) into the window before a key acts on it. */
  private bringSelection(): void {
    if (!this.windowed || this.held === null) return;
    if (this.held.start < this.held.end) return;
    this.reveal(this.sel.backward ? this.sel.start : this.sel.end);
    this.sync();
  }

  dispose(): void {
    if (this.frame !== 0) cancelAnimationFrame(this.frame);
    this.frame = 0;
  }

  // Editing ---------------------------------------------------------------

  /**
   * The element's text changed: under the user's hands (`typed`: an edit
   * of what the element holds), or set by a script, which means the whole
   * text, as it would in a text area that holds it all.
   */
  onInput(typed: boolean): void {
    const area = this.area!;
    const before = this.text;
    const selBefore = this.sel;
    // Read once: the element builds its value anew on every read.
    const value = area.value;
    const changed =
      typed || !this.windowed
        ? windowEdit(before, this.win, value, area.selectionEnd, this.sel, this.held)
        : { edit: { from: 0, to: before.length, insert: value }, window: { start: 0, raw: value } };
    this.text = applyEdit(before, changed.edit);
    this.win = changed.window;
    let consistent = shownText(this.win.raw) === value;
    this.held = null;
    this.readSelection(value.length);
    // A long text set on the element at once (a script, a drop) leaves it
    // before anything reads the element's layout, which would lay it all out.
    if (value.length > WHOLE_TEXT_LIMIT) {
      area.value = '';
      this.win = { start: 0, raw: '' };
      consistent = false;
    }
    const wasWindowed = this.windowed;
    this.relayout(changed.edit);
    this.commit(before, changed.edit, selBefore);
    // The text just outgrew the text area: the box scrolls now, to where the user was typing.
    if (this.windowed && !wasWindowed && typed) this.show(this.sel.end);
    else this.sync(!consistent);
  }

  /** Replaces the user's selection with `insert` (a paste, a cut) and shows the caret after it. */
  private replaceSelection(insert: string): void {
    if (this.held === null) this.readSelection();
    const before = this.text;
    const selBefore = this.sel;
    const edit = { from: this.sel.start, to: this.sel.end, insert };
    this.text = applyEdit(before, edit);
    const caret = edit.from + insert.length;
    this.sel = { start: caret, end: caret, backward: false };
    this.relayout(edit);
    this.commit(before, edit, selBefore);
    this.show(caret);
  }

  /** Pasted text goes into the whole text here, never through the element: a 16 MiB paste would hold the page for minutes. */
  onPaste(event: ClipboardEvent): void {
    const data = event.clipboardData?.getData('text/plain');
    if (data === undefined || data === '') return;
    if (this.held === null) this.readSelection();
    // A paste the element can hold whole goes in the element's own way (its
    // caret and scrolling, line breaks as it reads them).
    if (!this.windowed && this.text.length - (this.sel.end - this.sel.start) + data.length <= WHOLE_TEXT_LIMIT) return;
    event.preventDefault();
    // Read the way the element reads a paste (CR LF and a lone CR become LF),
    // so that a text matches the same whatever its size.
    this.replaceSelection(shownText(data));
  }

  /** Copy and cut of a selection the element holds only part of. */
  onCopy(event: ClipboardEvent, cut: boolean): void {
    if (this.held === null || !event.clipboardData) return;
    event.preventDefault();
    event.clipboardData.setData('text/plain', this.text.slice(this.sel.start, this.sel.end));
    if (cut) this.replaceSelection('');
  }

  private restore(r: Restored | null): void {
    if (!r) return;
    this.text = r.text;
    this.sel = clampSelection(r.selection, r.text.length);
    this.relayout(r.edit);
    this.onChange(this.text);
    this.show(this.sel.end);
  }

  undo(): void {
    this.restore(this.history.undo(this.text));
  }

  redo(): void {
    this.restore(this.history.redo(this.text));
  }

  /** To the start or the end of the whole text, as the element would do if it held it all. */
  private jump(toEnd: boolean, extend: boolean): void {
    if (this.held === null) this.readSelection();
    const at = toEnd ? this.text.length : 0;
    const anchor = this.sel.backward ? this.sel.end : this.sel.start;
    const from = extend ? anchor : at;
    this.sel = { start: Math.min(from, at), end: Math.max(from, at), backward: at < from };
    this.box!.scrollTop = toEnd ? this.box!.scrollHeight : 0;
    this.sync();
  }

  onKeyDown(event: KeyboardEvent): void {
    const mod = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (mod && !event.altKey && ((key === 'z' && !event.shiftKey) || key === 'y' || (key === 'z' && event.shiftKey))) {
      event.preventDefault();
      if (key === 'z' && !event.shiftKey) this.undo();
      else this.redo();
      return;
    }
    if (!this.windowed) return;
    if (mod && key === 'a' && !event.altKey && !event.shiftKey) {
      event.preventDefault();
      this.selectAll();
      return;
    }
    if (mod && (event.key === 'Home' || event.key === 'End')) {
      event.preventDefault();
      this.jump(event.key === 'End', event.shiftKey);
      return;
    }
    if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock'].includes(event.key)) return;
    if (mod && ['c', 'x', 'v', 'insert'].includes(key)) return;
    if (event.shiftKey && key === 'insert') return;
    this.bringSelection();
  }

  onBeforeInput(event: InputEvent): void {
    if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') {
      event.preventDefault();
      if (event.inputType === 'historyUndo') this.undo();
      else this.redo();
    }
  }

  onCompositionStart(): void {
    this.composing = { text: this.text, sel: this.sel };
  }

  /** A composition is one step of undo, from the text before it to the text it left. */
  onCompositionEnd(): void {
    const started = this.composing;
    this.composing = null;
    if (!started) return;
    if (started.text !== this.text) this.history.record(started.text, editBetween(started.text, this.text), started.sel);
    this.readSelection();
    this.sync();
  }

  onResize(): void {
    if (!this.windowed) return;
    const columns = this.columns;
    const lineHeight = this.lineHeight;
    this.measure();
    if (columns !== this.columns || lineHeight !== this.lineHeight) this.relayout();
    this.sync();
  }
}

export function TestTextField({ text, onChange, placeholder, ariaLabel }: TestTextFieldProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const areaRef = useRef<HTMLTextAreaElement>(null);
  const beforeRef = useRef<HTMLDivElement>(null);
  const afterRef = useRef<HTMLDivElement>(null);
  const controller = useRef<FieldController | null>(null);
  controller.current ??= new FieldController(onChange);
  const field = controller.current;
  field.onChange = onChange;

  useLayoutEffect(() => {
    field.box = boxRef.current;
    field.area = areaRef.current;
    field.before = beforeRef.current;
    field.after = afterRef.current;
    const box = boxRef.current!;
    const area = areaRef.current!;
    const onScroll = () => field.onScroll();
    const onSelection = () => {
      if (document.activeElement === area) field.readSelection();
    };
    const onPaste = (e: ClipboardEvent) => field.onPaste(e);
    const onCopy = (e: ClipboardEvent) => field.onCopy(e, false);
    const onCut = (e: ClipboardEvent) => field.onCopy(e, true);
    const onKeyDown = (e: KeyboardEvent) => field.onKeyDown(e);
    const onBeforeInput = (e: Event) => field.onBeforeInput(e as InputEvent);
    const onCompositionStart = () => field.onCompositionStart();
    const onCompositionEnd = () => field.onCompositionEnd();
    box.addEventListener('scroll', onScroll, { passive: true });
    document.addEventListener('selectionchange', onSelection);
    area.addEventListener('select', onSelection);
    area.addEventListener('paste', onPaste);
    area.addEventListener('copy', onCopy);
    area.addEventListener('cut', onCut);
    area.addEventListener('keydown', onKeyDown);
    area.addEventListener('beforeinput', onBeforeInput);
    area.addEventListener('compositionstart', onCompositionStart);
    area.addEventListener('compositionend', onCompositionEnd);
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => field.onResize());
    resize?.observe(box);
    return () => {
      box.removeEventListener('scroll', onScroll);
      document.removeEventListener('selectionchange', onSelection);
      area.removeEventListener('select', onSelection);
      area.removeEventListener('paste', onPaste);
      area.removeEventListener('copy', onCopy);
      area.removeEventListener('cut', onCut);
      area.removeEventListener('keydown', onKeyDown);
      area.removeEventListener('beforeinput', onBeforeInput);
      area.removeEventListener('compositionstart', onCompositionStart);
      area.removeEventListener('compositionend', onCompositionEnd);
      resize?.disconnect();
      field.dispose();
    };
  }, [field]);

  useLayoutEffect(() => field.takeText(text), [field, text]);

  return (
    <div ref={boxRef} className="test-input-box">
      <div ref={beforeRef} className="test-input-spacer" aria-hidden="true" />
      <textarea
        ref={areaRef}
        id="test-input"
        className="test-input"
        placeholder={placeholder}
        aria-label={ariaLabel}
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        onChange={(e) => field.onInput(typeof InputEvent !== 'undefined' && e.nativeEvent instanceof InputEvent)}
      />
      <div ref={afterRef} className="test-input-spacer" aria-hidden="true" />
    </div>
  );
}
