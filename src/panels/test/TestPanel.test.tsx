import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { FakeFailure, installFakeNative, uninstallFakeNative, type FakeNative } from '../../platform/fakeNative';
import { useInterfaceStore } from '../../state/store';
import { renderInLocale, resetShell, stubDarkScheme } from '../../shell/testing';
import { TestPanel } from './TestPanel';

let fake: FakeNative;
const written: string[] = [];

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  written.length = 0;
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { writeText: async (t: string) => void written.push(t), readText: async () => '' },
  });
  fake = installFakeNative({ engine_available_for_flavor: () => true, engine_enabled_for_flavor: () => true });
});
afterEach(() => {
  cleanup();
  uninstallFakeNative();
});

const state = () => useInterfaceStore.getState();
const calls = (name: string) => fake.calls.filter((c) => c.kind === 'command' && c.name === name).map((c) => c.args);

function setUp(pattern: string, flags: string[], flavor: string, text: string) {
  act(() => {
    state().importRegex(pattern, flags, flavor);
    state().setTestText(text);
  });
}

function deferred<T>() {
  let resolve: (v: T) => void = () => {};
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

/** Test replies the test resolves itself, in the order they were asked for. */
function holdReplies() {
  const replies: ReturnType<typeof deferred<unknown>>[] = [];
  fake.on('test_regex', () => {
    const d = deferred<unknown>();
    replies.push(d);
    return d.promise;
  });
  return replies;
}

describe('match mode in the page (javascript)', () => {
  it('lists matches with their groups and highlights them, without asking the native side', () => {
    setUp('(\\w)(?<digit>\\d)', ['g'], 'javascript', 'a1 b2 c');
    renderInLocale(<TestPanel />);
    expect(screen.getByText('2 Matches')).toBeTruthy();
    const cards = screen.getAllByRole('listitem').filter((li) => li.classList.contains('match-card'));
    expect(cards).toHaveLength(2);
    expect(within(cards[1]).getByText('Match 2')).toBeTruthy();
    expect(within(cards[1]).getByText('3–5')).toBeTruthy();
    expect(within(cards[1]).getByText('Group 1')).toBeTruthy();
    expect(within(cards[1]).getByText('digit')).toBeTruthy();
    expect([...screen.getByTestId('highlights').querySelectorAll('mark')].map((m) => m.textContent)).toEqual(['a1', 'b2']);
    expect(calls('test_regex')).toEqual([]);
  });

  it('shows an empty match as (empty) at its position', () => {
    setUp('x*', [], 'javascript', 'ab');
    renderInLocale(<TestPanel />);
    expect(screen.getByText('3 Matches')).toBeTruthy();
    expect(screen.getAllByText('(empty)')).toHaveLength(3);
    expect(screen.getByText('2–2')).toBeTruthy();
  });

  it('copies the matches as JSON with numbers from 1 and empty text for groups that took no part', async () => {
    setUp('(a)(b)?', ['g'], 'javascript', 'a');
    renderInLocale(<TestPanel />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'JSON' })));
    expect(JSON.parse(written[0])).toEqual([{ match: 1, value: 'a', index: 0, length: 1, groups: {}, captures: ['a', ''] }]);
    expect(written[0]).toContain('\n  {');
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
  });
});

describe('match mode on the native side', () => {
  it('sends the pattern as typed, the joined flags, the text and the flavour, and lists the reply', async () => {
    fake.on('test_regex', () => [
      { match: 'a12', index: 0, groups: { year: '12' }, captures: ['a', '12'], engine_note: 'authentic-python' },
    ]);
    setUp('(a)(?P<year>\\d+)', ['i', 'm'], 'python', 'a12');
    renderInLocale(<TestPanel />);
    expect(screen.getByText('… Matches')).toBeTruthy();
    expect(await screen.findByText('1 Match')).toBeTruthy();
    expect(calls('test_regex')).toEqual([{ pattern: '(a)(?P<year>\\d+)', text: 'a12', flags: 'im', flavor: 'python' }]);
    expect(screen.getByText('Group 1')).toBeTruthy();
    expect(screen.getByText('year')).toBeTruthy();
    expect(screen.queryByText('authentic-python')).toBeNull();
  });

  it.each([
    // .NET numbers the unnamed groups first: y is group 3.
    ['csharp', '(\\d)(?<y>\\w)(\\d)', ['1', '2', 'a'], ['Group 1', 'Group 2', 'y']],
    // Onigmo does not capture plain groups beside a named one.
    ['ruby', '(\\d)(?<y>\\w)(\\d)', ['a'], ['y']],
  ])('labels each %s capture with the group the engine numbers so', async (flavor, pattern, captures, labels) => {
    fake.on('test_regex', () => [{ match: '1a2', index: 0, groups: { y: 'a' }, captures }]);
    setUp(pattern, [], flavor, '1a2');
    renderInLocale(<TestPanel />);
    expect(await screen.findByText('1 Match')).toBeTruthy();
    const rows = [...document.querySelectorAll('.capture-row')].map((r) => [r.querySelector('.group-pill')!.textContent, r.querySelector('.capture-value')!.textContent]);
    expect(rows).toEqual(labels.map((label, i) => [label, captures[i]]));
  });

  it('labels captures in document order when an in-process engine stands in for the C# one', async () => {
    fake.on('engine_available_for_flavor', () => false);
    fake.on('test_regex', () => [{ match: '1a2', index: 0, groups: { y: 'a' }, captures: ['1', 'a', '2'] }]);
    setUp('(\\d)(?<y>\\w)(\\d)', [], 'csharp', '1a2');
    renderInLocale(<TestPanel />);
    await waitFor(() => expect([...document.querySelectorAll('.capture-row .group-pill')].map((p) => p.textContent)).toEqual(['Group 1', 'y', 'Group 3']));
  });

  it('sends nothing and shows no error while the test text is empty', () => {
    setUp('a', [], 'python', '');
    renderInLocale(<TestPanel />);
    expect(calls('test_regex')).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('0 Matches')).toBeTruthy();
  });

  it('drops a reply that arrives after a newer request', async () => {
    const replies = new Map<string, ReturnType<typeof deferred<unknown>>>();
    fake.on('test_regex', (args) => {
      const d = deferred<unknown>();
      replies.set(args.text as string, d);
      return d.promise;
    });
    setUp('a+', [], 'ruby', 'a');
    renderInLocale(<TestPanel />);
    fireEvent.change(screen.getByRole('textbox', { name: 'Test text' }), { target: { value: 'aa aaa' } });
    await waitFor(() => expect(replies.size).toBe(2));
    await act(async () => replies.get('aa aaa')!.resolve([{ match: 'aa', index: 0, groups: {}, captures: [] }, { match: 'aaa', index: 3, groups: {}, captures: [] }]));
    await act(async () => replies.get('a')!.resolve([{ match: 'a', index: 0, groups: {}, captures: [] }]));
    expect(screen.getByText('2 Matches')).toBeTruthy();
    expect([...screen.getByTestId('highlights').querySelectorAll('mark')].map((m) => m.textContent)).toEqual(['aa', 'aaa']);
  });

  it('after the text was emptied, shows no cards of an older text while the next reply is on its way', async () => {
    const replies = holdReplies();
    setUp('a', [], 'ruby', 'a');
    renderInLocale(<TestPanel />);
    await act(async () => replies[0].resolve([{ match: 'a', index: 0, groups: {}, captures: [] }]));
    expect(document.querySelectorAll('.match-card')).toHaveLength(1);
    const field = screen.getByRole('textbox', { name: 'Test text' });
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.change(field, { target: { value: 'b' } });
    expect(screen.getByText('… Matches')).toBeTruthy();
    expect(document.querySelectorAll('.match-card')).toHaveLength(0);
    await waitFor(() => expect(replies).toHaveLength(2));
    await act(async () => replies[1].resolve([]));
    expect(screen.getByText('0 Matches')).toBeTruthy();
  });

  it.each([
    [{ kind: 'InvalidPattern', message: 'missing )' }, 'python parse error: missing )'],
    [{ kind: 'EngineNotSupported', flavor: 'python', construct: '\\K' }, 'python: engine does not support this construct (\\K)'],
    [{ kind: 'InputTooLarge', limit_bytes: 10_000_000, got_bytes: 12_345_678 }, 'python: input too large — 12 MB exceeds the 10 MB limit'],
    [{ kind: 'OutputTooLarge', limit_bytes: 10_000_000 }, 'python: replacement output would exceed the 10 MB limit'],
    [{ kind: 'SafetyLimitExceeded', what: 'Match', limit: 10000 }, 'python: match iteration exceeded the safety limit of 10000'],
    [{ kind: 'Timeout', engine: 'python' }, 'python: python engine timed out'],
    [{ kind: 'Sidecar', engine: 'python', message: 'reply timed out' }, 'python: python sidecar error — reply timed out'],
    [{ kind: 'Other', message: 'pcre2 match error' }, 'python: pcre2 match error'],
  ])('shows the %o failure as one line', async (failure, expected) => {
    fake.on('test_regex', () => {
      throw new FakeFailure(failure);
    });
    setUp('a', [], 'python', 'abc');
    renderInLocale(<TestPanel />);
    expect((await screen.findByRole('alert')).textContent).toBe(expected);
    expect(screen.getByText('0 Matches')).toBeTruthy();
  });
});

describe('many matches', () => {
  const words = Array.from({ length: 10_000 }, (_, i) => `w${String(i + 1).padStart(5, '0')}`);

  it('puts only a window of the 10,000 cards and marks in the page, and still copies every match', async () => {
    setUp('\\w+', ['g'], 'javascript', words.join(' '));
    renderInLocale(<TestPanel />);
    expect(screen.getByText(/^10,?000 Matches$/)).toBeTruthy();
    const cards = document.querySelectorAll('.match-card');
    expect(cards.length).toBeGreaterThan(0);
    expect(cards.length).toBeLessThan(200);
    expect(cards[0].getAttribute('aria-setsize')).toBe('10000');
    expect(cards[0].getAttribute('aria-posinset')).toBe('1');
    const marks = screen.getByTestId('highlights').querySelectorAll('mark');
    expect(marks.length).toBeGreaterThan(0);
    expect(marks.length).toBeLessThan(2000);
    expect(marks[0].textContent).toBe('w00001');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copy' })));
    expect(written[0]).toBe(words.join('\n'));
  });

  it('shows only a window of a long replacement’s difference', () => {
    setUp('\\w+', ['g'], 'javascript', words.join('\n'));
    act(() => state().setReplaceBlocks([{ type: 'literal', text: 'x' }]));
    renderInLocale(<TestPanel />);
    fireEvent.click(screen.getByRole('button', { name: 'Replace' }));
    const diff = screen.getByTestId('diff');
    const inserted = diff.querySelectorAll('ins');
    expect(inserted.length).toBeGreaterThan(0);
    expect(inserted.length).toBeLessThan(2000);
    expect([diff.querySelector('del')!.textContent, inserted[0].textContent]).toEqual(['w00001', 'x']);
  });

  it('a keystroke that adds a match early renumbers the marks of the blocks after it', () => {
    const lines = Array.from({ length: 300 }, (_, i) => (i === 40 ? 'x' : 'a'));
    setUp('x', ['g'], 'javascript', lines.join('\n'));
    renderInLocale(<TestPanel />);
    const mark = () => screen.getByTestId('highlights').querySelector('mark:last-of-type')!;
    expect([mark().getAttribute('data-match-index'), mark().className]).toEqual(['0', 'hl hl-0']);
    fireEvent.change(screen.getByRole('textbox', { name: 'Test text' }), { target: { value: 'x' + lines.join('\n').slice(1) } });
    const marks = [...screen.getByTestId('highlights').querySelectorAll('mark')];
    expect(marks.map((m) => [m.getAttribute('data-match-index'), m.className])).toEqual([['0', 'hl hl-0'], ['1', 'hl hl-1']]);
  });
});

describe('highlights while a native reply is on its way', () => {
  it('keep the text the shown matches were found in, then show the reply’s', async () => {
    const replies = holdReplies();
    setUp('b', [], 'python', 'ab');
    renderInLocale(<TestPanel />);
    await waitFor(() => expect(replies).toHaveLength(1));
    await act(async () => replies[0].resolve([{ match: 'b', index: 1, groups: {}, captures: [] }]));
    const shown = () => [screen.getByTestId('highlights').textContent, [...screen.getByTestId('highlights').querySelectorAll('mark')].map((m) => m.textContent)];
    expect(shown()).toEqual(['ab', ['b']]);
    fireEvent.change(screen.getByRole('textbox', { name: 'Test text' }), { target: { value: 'xxab' } });
    expect(shown()).toEqual(['ab', ['b']]);
    expect(screen.getByText('… Match')).toBeTruthy();
    await waitFor(() => expect(replies).toHaveLength(2));
    await act(async () => replies[1].resolve([{ match: 'b', index: 3, groups: {}, captures: [] }]));
    expect(shown()).toEqual(['xxab', ['b']]);
    expect(screen.getByTestId('highlights').querySelector('mark')!.previousSibling!.textContent).toBe('xxa');
  });

  it('show a new text at once when there is no pattern to wait for', () => {
    setUp('', [], 'python', 'ab');
    renderInLocale(<TestPanel />);
    fireEvent.change(screen.getByRole('textbox', { name: 'Test text' }), { target: { value: 'abc' } });
    expect(screen.getByTestId('highlights').textContent).toBe('abc');
  });
});

describe('replace mode', () => {
  function toReplace() {
    fireEvent.click(screen.getByRole('button', { name: 'Replace' }));
  }

  it('builds blocks from the bars and shows the in-page result as a difference (javascript)', () => {
    setUp('(\\w+)@(?<host>\\w+)', ['g'], 'javascript', 'mail ann@home now');
    renderInLocale(<TestPanel />);
    toReplace();
    expect(screen.getByText('Build the replacement from the groups and text below.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'host' }));
    fireEvent.click(screen.getByRole('button', { name: ':' }));
    fireEvent.click(screen.getByRole('button', { name: 'Group 1' }));
    expect(screen.getByRole('button', { name: /\$<host>: \$1/ })).toBeTruthy();
    expect(screen.getByText('1 Replacement')).toBeTruthy();
    const diff = screen.getByTestId('diff');
    expect(diff.querySelector('del')!.textContent).toBe('ann@home');
    expect(diff.querySelector('ins')!.textContent).toBe('home: ann');
    expect(state().replaceBlocks).toEqual([
      { type: 'group', index: 2, name: 'host' }, { type: 'literal', text: ': ' }, { type: 'group', index: 1, name: '' },
    ]);
  });

  it.each([
    ['csharp', ['Group 1', 'Group 2', 'y'], '$2-${y}'],
    ['ruby', ['y'], '\\k<y>-\\k<y>'],
  ])('offers the %s groups by the engine’s numbers and writes the reference it reads as that group', (flavor, pills, written) => {
    fake.on('replace_regex', () => ({ result: '1a2', count: 0, replacements: [] }));
    setUp('(\\d)(?<y>\\w)(\\d)', [], flavor, '1a2');
    renderInLocale(<TestPanel />);
    toReplace();
    const bar = document.querySelectorAll('.replace-bar')[0];
    expect([...bar.querySelectorAll('.bar-pill')].map((b) => b.textContent).filter((l) => l !== 'match' && l !== 'before' && l !== 'after')).toEqual(pills);
    fireEvent.click(within(bar as HTMLElement).getByRole('button', { name: pills.length > 1 ? 'Group 2' : 'y' }));
    fireEvent.click(screen.getByRole('button', { name: '-' }));
    fireEvent.click(within(bar as HTMLElement).getByRole('button', { name: 'y' }));
    expect(document.querySelector('.replace-field')!.textContent).toBe(written);
  });

  it('offers no whole match where the flavour’s replacement has none (r), and marks one left from another flavour', () => {
    fake.on('replace_regex', () => ({ result: 'a', count: 0, replacements: [] }));
    setUp('(a)', [], 'r', 'a');
    act(() => state().setReplaceBlocks([{ type: 'wholeMatch' }, { type: 'literal', text: '-' }, { type: 'group', index: 1, name: '' }]));
    renderInLocale(<TestPanel />);
    toReplace();
    const match = screen.getByRole('button', { name: 'match' }) as HTMLButtonElement;
    expect(match.disabled).toBe(true);
    expect(match.title).toMatch(/cannot insert the whole match/);
    expect(document.querySelector('.replace-field')!.textContent).toBe('-\\1');
    const pills = [...document.querySelectorAll('.block-pill')];
    expect(pills.map((p) => p.classList.contains('block-pill-unwritten'))).toEqual([true, false, false]);
    expect(pills[0].getAttribute('title')).toMatch(/inserts nothing/);
  });

  it('a named group typed into the field is written by its number where the flavour has no named references', () => {
    setUp('(a)(?<y>\\d)', [], 'php', 'a5b');
    act(() => state().setReplaceBlocks([{ type: 'literal', text: 'x' }]));
    renderInLocale(<TestPanel />);
    toReplace();
    fireEvent.doubleClick(document.querySelector('.replace-field')!);
    const field = document.querySelector('.replace-field-editing') as HTMLInputElement;
    fireEvent.change(field, { target: { value: '[${y}]' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(state().replaceBlocks).toEqual([
      { type: 'literal', text: '[' }, { type: 'group', index: 2, name: 'y' }, { type: 'literal', text: ']' },
    ]);
    expect(document.querySelector('.replace-field')!.textContent).toBe('[$2]');
  });

  it('a marked pill is replaced by the next inserted block', () => {
    setUp('(a)', ['g'], 'javascript', 'a');
    act(() => state().setReplaceBlocks([{ type: 'literal', text: 'x' }, { type: 'literal', text: 'y' }, { type: 'literal', text: 'z' }]));
    renderInLocale(<TestPanel />);
    toReplace();
    fireEvent.doubleClick(screen.getByText('y'));
    fireEvent.click(screen.getByRole('button', { name: 'match' }));
    expect(state().replaceBlocks).toEqual([{ type: 'literal', text: 'x' }, { type: 'wholeMatch' }, { type: 'literal', text: 'z' }]);
  });

  it('reads a custom literal’s escapes and shows a line feed as ↵', () => {
    setUp('a', [], 'javascript', 'a');
    renderInLocale(<TestPanel />);
    toReplace();
    const input = document.getElementById('replace-custom-literal') as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'x\\n' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(state().replaceBlocks).toEqual([{ type: 'literal', text: 'x\n' }]);
    expect(screen.getByText('x↵')).toBeTruthy();
    expect(input.value).toBe('');
  });

  it.each([
    ['java', 0],
    ['perl', 3],
  ])('case buttons with %s', (flavor, count) => {
    setUp('(a)', [], flavor, 'a');
    act(() => state().setReplaceBlocks([{ type: 'group', index: 1, name: '' }]));
    renderInLocale(<TestPanel />);
    toReplace();
    expect(screen.queryAllByRole('button', { name: /Upper case|Lower case|Capitalise/ })).toHaveLength(count);
  });

  it('edits the replacement as text and reads it back into blocks', () => {
    setUp('(a)', [], 'javascript', 'a');
    act(() => state().setReplaceBlocks([{ type: 'wholeMatch' }]));
    renderInLocale(<TestPanel />);
    toReplace();
    fireEvent.doubleClick(screen.getByText('$&'));
    const input = screen.getByRole('textbox', { name: 'Replacement text' });
    fireEvent.change(input, { target: { value: '[$1]' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(state().replaceBlocks).toEqual([{ type: 'literal', text: '[' }, { type: 'group', index: 1, name: '' }, { type: 'literal', text: ']' }]);
  });

  it('sends native replacements in the flavour’s syntax and shows the reply’s triples', async () => {
    fake.on('replace_regex', () => ({ result: 'X-b', count: 1, replacements: [[0, 1, 'X']] }));
    setUp('(a)', [], 'ruby', 'a-b');
    act(() => state().setReplaceBlocks([{ type: 'transform', kind: 'upper', child: { type: 'group', index: 1, name: '' } }]));
    renderInLocale(<TestPanel />);
    toReplace();
    expect(await screen.findByText('1 Replacement')).toBeTruthy();
    expect(calls('replace_regex')).toEqual([{ pattern: '(a)', text: 'a-b', flags: '', flavor: 'ruby', replacement: '\\1' }]);
    const diff = screen.getByTestId('diff');
    expect([...diff.querySelectorAll('span, del, ins')].map((c) => [c.tagName, c.textContent])).toEqual([['DEL', 'a'], ['INS', 'X'], ['SPAN', '-b']]);
  });

  it('writes the in-process syntax for shell without its engine program, and counts by matches when the reply lists none', async () => {
    fake.on('engine_enabled_for_flavor', () => false);
    fake.on('replace_regex', () => ({ result: 'hello there world', count: 0, replacements: [] }));
    fake.on('test_regex', () => [{ match: '', index: 6, groups: {}, captures: [], engine_note: 'pcre2' }]);
    setUp('x', [], 'shell', 'hello world');
    act(() => state().setReplaceBlocks([{ type: 'transform', kind: 'upper', child: { type: 'group', index: 1, name: '' } }]));
    renderInLocale(<TestPanel />);
    toReplace();
    await waitFor(() => expect(calls('replace_regex')).toHaveLength(1));
    expect(calls('replace_regex')[0].replacement).toBe('\\U${1}\\E');
    await waitFor(() => expect(screen.getByTestId('diff').querySelector('ins')!.textContent).toBe('there '));
    expect(await screen.findByText('1 Replacement')).toBeTruthy();
  });

  it('shows an engine message of several lines as written, its caret line under the pattern', async () => {
    const message = 'Regex error: regex parse error:\n    a{3,2}\n    ^^^^^\nerror: invalid repetition';
    fake.on('test_regex', () => {
      throw new FakeFailure({ kind: 'InvalidPattern', message });
    });
    setUp('a{3,2}', [], 'rust', 'aaa');
    renderInLocale(<TestPanel />);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe(`rust parse error: ${message}`);
    expect(alert.classList.contains('message-lines')).toBe(true);
  });

  it('says why the count is missing when the matches it is borrowed from failed', async () => {
    fake.on('replace_regex', () => ({ result: '[x][x][x]', count: 0, replacements: [] }));
    fake.on('test_regex', () => {
      throw new FakeFailure({ kind: 'Other', message: 'match 2 starts or ends inside a character' });
    });
    setUp('.', [], 'elixir', 'hé');
    act(() => state().setReplaceBlocks([{ type: 'literal', text: '[x]' }]));
    renderInLocale(<TestPanel />);
    toReplace();
    await waitFor(() => expect(screen.getByTestId('diff').querySelector('ins')?.textContent).toBe('[x][x][x]'));
    expect((await screen.findByRole('alert')).textContent).toBe('elixir: match 2 starts or ends inside a character');
  });

  it.each([
    ['output over the limit', { kind: 'OutputTooLarge', limit_bytes: 10_000_000 }, 'go: replacement output would exceed the 10 MB limit'],
    ['too many replacements', { kind: 'SafetyLimitExceeded', what: 'Replace', limit: 10000 }, 'go: replace iteration exceeded the safety limit of 10000'],
    ['an engine error', { kind: 'InvalidPattern', message: 'bad template' }, 'go parse error: bad template'],
  ])('a failed replacement (%s) says why instead of showing the text as replaced', async (_name, failure, message) => {
    fake.on('replace_regex', () => {
      throw new FakeFailure(failure);
    });
    fake.on('test_regex', () => []);
    setUp('a', [], 'go', 'abc');
    act(() => state().setReplaceBlocks([{ type: 'literal', text: 'z' }]));
    renderInLocale(<TestPanel />);
    toReplace();
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.getByText('The replaced text appears here.')).toBeTruthy();
  });
});
