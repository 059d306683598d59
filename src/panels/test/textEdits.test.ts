import { EditHistory, editBetween, rawOffset, shownOffset, shownText, windowEdit, type TextSelection } from './textEdits';

const caretAt = (at: number): TextSelection => ({ start: at, end: at, backward: false });

describe('editBetween', () => {
  it.each([
    ['a letter typed next to the same letter goes where the caret says', 'aa', 'aaa', 1, { from: 0, to: 0, insert: 'a' }],
    ['...or at the end, with the caret there', 'aa', 'aaa', 3, { from: 2, to: 2, insert: 'a' }],
    ['a caret that does not fit the repeat is not followed', 'ab', 'abc', 1, { from: 2, to: 2, insert: 'c' }],
    ['a replaced run', 'hello world', 'hello there', 11, { from: 6, to: 11, insert: 'there' }],
    ['an emoji typed after the same emoji is kept whole', 'x😀y', 'x😀😀y', 5, { from: 3, to: 3, insert: '😀' }],
    ['an emoji that replaces another of the same high half is whole', 'a😀b', 'a😁b', 3, { from: 1, to: 3, insert: '😁' }],
  ])('%s', (_name, before, after, caret, edit) => {
    expect(editBetween(before, after, caret)).toEqual(edit);
  });
});

describe('line breaks as the field shows them', () => {
  it('maps offsets across CR LF and lone CR both ways', () => {
    const raw = 'a\r\nb\rc\nd';
    expect(shownText(raw)).toBe('a\nb\nc\nd');
    expect([0, 1, 2, 3, 4, 5, 6, 7].map((s) => rawOffset(raw, s))).toEqual([0, 1, 3, 4, 5, 6, 7, 8]);
    expect([0, 1, 2, 3, 4, 5].map((r) => shownOffset(raw, r))).toEqual([0, 1, 2, 2, 3, 4]);
  });
});

describe('windowEdit carries a change of the window over to the whole text', () => {
  // The whole text, with the window at `start` holding `length` code units.
  const text = 'line one\nline two\r\nline three\r\nline four\nline five';
  const winAt = (start: number, length: number) => ({ start, raw: text.slice(start, start + length) });
  const second = text.indexOf('line two');
  const fourth = text.indexOf('line four');
  const win = winAt(second, fourth - second);
  const shown = shownText(win.raw); // 'line two\nline three\n'

  it.each([
    ['typing at the window start', 'X' + shown, 1, text.slice(0, second) + 'X' + text.slice(second)],
    ['typing at the window end', shown + 'X', shown.length + 1, text.slice(0, fourth) + 'X' + text.slice(fourth)],
    [
      'deleting across a CR LF removes both of its code units',
      shown.replace('two\nline', 'twoline'),
      'line two'.length,
      text.replace('two\r\nline', 'twoline'),
    ],
    [
      'typing leaves the CR LF breaks the user did not touch',
      shown.replace('three', 'thr33'),
      'line two\nline thr33'.length,
      text.replace('three', 'thr33'),
    ],
    [
      'a paste of many lines at a line start',
      shown.replace('line three', 'p1\np2\np3\nline three'),
      'line two\np1\np2\np3\n'.length,
      text.replace('line three', 'p1\np2\np3\nline three'),
    ],
    [
      'a surrogate pair typed between two CR LF lines',
      shown.replace('\nline three', '\n😀line three'),
      'line two\n😀'.length,
      text.replace('\r\nline three', '\r\n😀line three'),
    ],
  ])('%s', (_name, after, caret, expected) => {
    const { edit, window } = windowEdit(text, win, after, caret, null, null);
    const next = text.slice(0, edit.from) + edit.insert + text.slice(edit.to);
    expect(next).toBe(expected);
    // The window now holds what the element shows, at its place in the new text.
    expect(shownText(window.raw)).toBe(after);
    expect(next.slice(window.start, window.start + window.raw.length)).toBe(window.raw);
  });

  it('replaces the whole text when a selection past the window (Select All) is typed over', () => {
    const all = { start: 0, end: text.length, backward: false };
    const { edit, window } = windowEdit(text, win, 'Z', 1, all, { start: 0, end: shown.length });
    expect(edit).toEqual({ from: 0, to: text.length, insert: 'Z' });
    expect(window).toEqual({ start: 0, raw: 'Z' });
    const deleted = windowEdit(text, win, '', 0, all, { start: 0, end: shown.length });
    expect(deleted.edit).toEqual({ from: 0, to: text.length, insert: '' });
  });

  it('an edit beside the part of a long selection the window holds touches only the window', () => {
    const all = { start: 0, end: text.length, backward: false };
    const { edit } = windowEdit(text, win, shown + 'X', shown.length + 1, all, { start: 0, end: 4 });
    expect(edit).toEqual({ from: fourth, to: fourth, insert: 'X' });
  });
});

describe('EditHistory', () => {
  it('undoes a run of typing at once, then the paste before it, and redoes them', () => {
    const h = new EditHistory();
    let text = 'ab';
    const edits = [
      { from: 1, to: 1, insert: 'PASTED\nTEXT' },
      { from: 12, to: 12, insert: 'x' },
      { from: 13, to: 13, insert: 'y' },
    ];
    const caret = [1, 12, 13];
    edits.forEach((e, i) => {
      h.record(text, e, caretAt(caret[i]));
      text = text.slice(0, e.from) + e.insert + text.slice(e.to);
    });
    expect(text).toBe('aPASTED\nTEXTxyb');
    const first = h.undo(text)!;
    expect(first).toEqual({ text: 'aPASTED\nTEXTb', edit: { from: 12, to: 14, insert: '' }, selection: caretAt(12) });
    const second = h.undo(first.text)!;
    expect(second).toEqual({ text: 'ab', edit: { from: 1, to: 12, insert: '' }, selection: caretAt(1) });
    expect(h.undo(second.text)).toBeNull();
    expect(h.redo(second.text)!.text).toBe('aPASTED\nTEXTb');
    expect(h.redo('aPASTED\nTEXTb')).toEqual({ text: 'aPASTED\nTEXTxyb', edit: { from: 12, to: 12, insert: 'xy' }, selection: caretAt(14) });
  });

  it('joins Backspace and Delete runs into one step each, and a new edit drops the redo steps', () => {
    const h = new EditHistory();
    let text = 'abcdef';
    const apply = (from: number, to: number, insert = '') => {
      h.record(text, { from, to, insert }, caretAt(to));
      text = text.slice(0, from) + insert + text.slice(to);
    };
    apply(3, 4); // Backspace after d
    apply(2, 3); // Backspace after c
    expect(text).toBe('abef');
    const back = h.undo(text)!;
    expect(back.text).toBe('abcdef');
    apply(0, 0, 'Q'); // typing after the undo: the redo step goes
    expect(h.canRedo).toBe(false);
    text = 'abcdef';
    const h2 = new EditHistory();
    for (let i = 0; i < 3; i++) {
      h2.record(text, { from: 1, to: 2, insert: '' }, caretAt(1));
      text = text.slice(0, 1) + text.slice(2);
    }
    expect(text).toBe('aef');
    expect(h2.undo(text)!.text).toBe('abcdef');
  });
});
