import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { useInterfaceStore } from '../state/store';
import { renderInLocale, renderShell, resetShell, stubDarkScheme } from '../shell/testing';
import { PatternRow } from './PatternRow';

const clipboard = { text: '', written: [] as string[] };

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  clipboard.text = '';
  clipboard.written = [];
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: {
      readText: async () => clipboard.text,
      writeText: async (t: string) => {
        clipboard.written.push(t);
      },
    },
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const state = () => useInterfaceStore.getState();
const field = () => screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Regular expression input' });

function type(text: string) {
  fireEvent.focus(field());
  fireEvent.change(field(), { target: { value: text } });
}

describe('pattern field', () => {
  it('imports what the user typed when the field is left or Enter is pressed, not before, and keeps the work around the pattern', () => {
    act(() => {
      state().setTestText('keep me');
      state().setAiDraft('and me');
    });
    renderInLocale(<PatternRow />);
    type('(\\d+)-x');
    expect(state().regexString).toBe('');
    fireEvent.keyDown(field(), { key: 'Enter' });
    fireEvent.blur(field());
    expect(state().regexString).toBe('(\\d+)-x');
    expect(state().regex.body[0]).toMatchObject({ type: 'group', kind: 'capturing' });
    // Editing the pattern is no new start: the sample text and the chat stay.
    expect(state().testText).toBe('keep me');
    expect(state().aiDraft).toBe('and me');
    expect(field().value).toBe('(\\d+)-x');
  });

  it('Enter commits and hands the focus to the canvas, where the pattern is drawn', () => {
    renderShell();
    field().focus();
    fireEvent.change(field(), { target: { value: 'a(b)' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(state().regexString).toBe('a(b)');
    expect(document.activeElement).toBe(screen.getByRole('application', { name: 'Regex railroad diagram' }));
    // Shift+Enter neither commits nor leaves.
    field().focus();
    fireEvent.change(field(), { target: { value: 'c' } });
    fireEvent.keyDown(field(), { key: 'Enter', shiftKey: true });
    expect(document.activeElement).toBe(field());
    expect(state().regexString).toBe('a(b)');
  });

  it('a pattern brought in from elsewhere during a draft replaces the draft, which leaving the field then does not write back', () => {
    act(() => state().importRegex('before', [], 'javascript'));
    renderInLocale(<PatternRow />);
    type('beforeDRAFT');
    act(() => state().importRegex('linkpat', [], 'python'));
    expect(field().value).toBe('linkpat');
    fireEvent.blur(field());
    expect(state().regexString).toBe('linkpat');
    // The draft is in the history below the new pattern, read as it was typed: undo brings it back.
    act(() => state().performUndo());
    expect([state().regexString, state().regex.flavor]).toEqual(['beforeDRAFT', 'javascript']);
    act(() => state().performUndo());
    expect(state().regexString).toBe('before');
    act(() => { state().performRedo(); state().performRedo(); });
    expect(state().regexString).toBe('linkpat');
    // A paste imported while the field keeps the focus is the field's own change: the pasted text stays shown.
    fireEvent.focus(field());
    fireEvent.paste(field(), { clipboardData: { getData: () => '/a  b/i' } });
    expect(field().value).toBe('a  b');
    fireEvent.blur(field());
    expect(field().value).toBe(state().regexString);
  });

  it('commits a draft when the window closes with the field still focused', async () => {
    act(() => state().importRegex('start', [], 'javascript'));
    renderInLocale(<PatternRow />);
    field().focus();
    fireEvent.change(field(), { target: { value: 'typed(x)' } });
    const flush = (window as { __tavelbrookFlushSettings?: () => Promise<void> }).__tavelbrookFlushSettings!;
    await act(() => flush());
    expect(state().regexString).toBe('typed(x)');
  });

  it('with the flag x, strips whitespace and comments before importing', () => {
    act(() => state().importRegex('a', ['x'], 'python'));
    renderInLocale(<PatternRow />);
    type('a b # note');
    fireEvent.blur(field());
    expect(state().regexString).toBe('ab');
    expect(field().value).toBe('ab');
  });

  it.each([
    ['javascript', 'Unclosed group — missing )'],
    ['typescript', 'Unclosed group — missing )'],
    ['python', null],
  ])('checks the syntax 300 ms after the last key (%s)', (flavor, expected) => {
    vi.useFakeTimers();
    act(() => state().setFlavor(flavor));
    renderInLocale(<PatternRow />);
    type('(a');
    act(() => vi.advanceTimersByTime(299));
    expect(state().validationError).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(state().validationError).toBe(expected);
    expect(field().getAttribute('aria-invalid')).toBe(String(expected !== null));
  });

  it.each([
    ['/\\d+/gi', '\\d+', ['g', 'i']],
    ['/\\d+/', '\\d+', ['g', 'm']],
    // Lines of a verbose pattern: its comments end where the lines do.
    ['(?x)\n(\\d{4})  # year\n-\n(\\d{2})  # month', '(\\d{4})-(\\d{2})', ['g', 'm']],
  ])('pasting %j imports the body with its flags', (pasted, body, flags) => {
    act(() => state().importRegex('', ['g', 'm'], 'javascript'));
    renderInLocale(<PatternRow />);
    fireEvent.focus(field());
    fireEvent.paste(field(), { clipboardData: { getData: () => `  ${pasted}\n` } });
    expect(state().regexString).toBe(body);
    expect(state().regex.flags).toEqual(flags);
    expect(field().value).toBe(body);
    fireEvent.blur(field());
    expect(state().undoStack).toHaveLength(2);
  });

  it('the Paste button replaces the body and keeps the test text', async () => {
    act(() => {
      state().importRegex('x', ['i'], 'python');
      state().setTestText('foo bar');
    });
    clipboard.text = ' foo|bar ';
    renderInLocale(<PatternRow />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Paste' })));
    expect(state().regexString).toBe('foo|bar');
    expect(state().testText).toBe('foo bar');
    expect(state().regex.flags).toEqual(['i']);
  });

  it.each([
    ['ruby', 'a+', ['i', 'm'], '/a+/im'],
    ['python', 'a+', ['i', 'm'], 'a+'],
    // Between slashes a / of the pattern is escaped, one already escaped is not escaped twice.
    ['ruby', '(?<y>\\d+)/x', ['i'], '/(?<y>\\d+)\\/x/i'],
    ['javascript', 'a\\/b[/]\\\\/', ['g'], '/a\\/b[\\/]\\\\\\//g'],
    ['python', 'a/b', [], 'a/b'],
    // Inside \Q…\E a backslash is quoted text: the quote is closed around the escaped slash.
    ['php', '\\Qhttp://\\E\\w+', [], '/\\Qhttp:\\E\\/\\Q\\E\\/\\Q\\E\\w+/'],
  ])('Copy Regex with %s of %s', async (flavor, pattern, flags, expected) => {
    act(() => state().importRegex(pattern, flags, flavor));
    renderInLocale(<PatternRow />);
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: 'Copy Regex' })));
    expect(clipboard.written).toEqual([expected]);
    expect(screen.getByRole('menuitem', { name: 'Copied!' })).toBeTruthy();
  });

  it('Copy Deep Link carries flavour and test text only when they say something', async () => {
    act(() => {
      state().importRegex('a b', ['g'], 'javascript');
      state().setTestText('x y');
    });
    renderInLocale(<PatternRow />);
    await act(async () => (document.querySelector('[data-copy-deep-link]') as HTMLElement).click());
    expect(clipboard.written).toEqual(['tavelbrook://open?pattern=a+b&flags=g&testText=x+y']);
  });
});

describe('the Copy menu closing with the focus in it', () => {
  it.each([
    ['Escape', (item: HTMLElement) => fireEvent.keyDown(item, { key: 'Escape' })],
    ['the end of the copied notice', async (item: HTMLElement) => {
      await act(async () => fireEvent.click(item));
      act(() => vi.advanceTimersByTime(1200));
    }],
  ])('gives the focus back to the Copy button after %s', async (_, close) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    renderInLocale(<PatternRow />);
    const button = screen.getByRole('button', { name: 'Copy' });
    fireEvent.click(button);
    const item = screen.getByRole('menuitem', { name: 'Copy Regex' });
    item.focus();
    await close(item);
    expect(button.getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(button);
  });
});

describe('flavour picker', () => {
  it('opens with the keyboard, wraps around, and chooses with Enter', () => {
    renderInLocale(<PatternRow />);
    const button = screen.getByRole('button', { name: 'Regex flavour' });
    expect(button.textContent).toBe('JS');
    expect(button.getAttribute('title')).toBe('Flavour: JavaScript');
    fireEvent.keyDown(button, { key: 'ArrowDown' });
    const list = screen.getByRole('listbox');
    expect(within(list).getAllByRole('option')).toHaveLength(21);
    expect(within(list).getByRole('option', { selected: true }).textContent).toContain('JavaScript');
    fireEvent.keyDown(list, { key: 'ArrowUp' });
    expect(list.getAttribute('aria-activedescendant')).toBe('flavor-option-clojure');
    fireEvent.keyDown(list, { key: 'Home' });
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    fireEvent.keyDown(list, { key: 'Enter' });
    expect(state().regex.flavor).toBe('python');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('Escape and a press outside close the list without choosing', () => {
    renderInLocale(<PatternRow />);
    const button = screen.getByRole('button', { name: 'Regex flavour' });
    fireEvent.click(button);
    fireEvent.keyDown(screen.getByRole('listbox'), { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.click(button);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(state().regex.flavor).toBe('javascript');
  });
});

describe('flag chips', () => {
  it('show the flavour’s letters, pressed when set, and toggle the model', () => {
    renderInLocale(<PatternRow />);
    const chips = within(screen.getByRole('group', { name: 'Flags' })).getAllByRole('button');
    expect(chips.map((c) => c.textContent)).toEqual(['g', 'i', 'm', 's', 'u']);
    const g = screen.getByRole('button', { name: 'Toggle flag g: Global — find all matches' });
    expect(g.getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: /Toggle flag i:/ }));
    expect(state().regex.flags).toEqual(['g', 'i']);
    act(() => state().setFlavor('ruby'));
    expect(within(screen.getByRole('group', { name: 'Flags' })).getAllByRole('button').map((c) => c.textContent)).toEqual(['i', 'm', 'x']);
    expect(state().regex.flags).toEqual(['i']);
  });

  it('describe flags in the interface language', () => {
    renderInLocale(<PatternRow />, 'de');
    expect(screen.getByRole('button', { name: 'Flag g umschalten: Global — alle Treffer finden' })).toBeTruthy();
  });
});
