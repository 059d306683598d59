import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { listNodeIds } from '../../model/tree';
import type { GroupNode, RegexNode } from '../../model/types';
import { useInterfaceStore } from '../../state/store';
import { renderInLocale, resetShell } from '../../shell/testing';
import { InspectorPanel } from './InspectorPanel';
import { choicesFor, currentChoice } from './nodeChoices';

const currentChoiceOf = (node: RegexNode) => currentChoice(node) ?? '';

beforeEach(() => resetShell());
afterEach(() => cleanup());

const state = () => useInterfaceStore.getState();
const body = () => state().regex.body;

function load(pattern: string, flavor = 'javascript', pick: (body: RegexNode[]) => RegexNode = (b) => b[0]) {
  act(() => state().importRegex(pattern, [], flavor));
  act(() => state().select(pick(body()).id));
  return renderInLocale(<InspectorPanel />);
}

describe('inspector', () => {
  it('without a selection (or with a selection an undo removed) shows only the expression and the empty text', () => {
    act(() => state().importRegex('ab', [], 'javascript'));
    const view = renderInLocale(<InspectorPanel />);
    expect(view.container.querySelector('.ins-expression')?.textContent).toContain('/ab/');
    expect(screen.getByText(/Select a block on the canvas/)).toBeTruthy();
    act(() => state().appendNode({ ...body()[0], id: 'extra', value: 'x' } as RegexNode));
    act(() => state().select('extra'));
    expect(screen.queryByText(/Select a block/)).toBeNull();
    act(() => state().performUndo());
    expect(screen.getByText(/Select a block on the canvas/)).toBeTruthy();
    expect(view.container.querySelector('.ins-header')).toBeNull();
  });

  it('previous and next follow the pre-order list; the ends have no button in that direction', () => {
    load('a(b)c');
    expect(screen.queryByLabelText('Previous element')).toBeNull();
    fireEvent.click(screen.getByLabelText('Next element'));
    expect(state().selectedId).toBe(listNodeIds(body())[1]);
    expect(screen.getByLabelText('Previous element')).toBeTruthy();
    act(() => state().select(listNodeIds(body()).at(-1)!));
    expect(screen.queryByLabelText('Next element')).toBeNull();
  });

  it('typing a.b in the literal editor stores an escaped dot and shows a.b again', () => {
    load('x');
    const field = screen.getByLabelText('Text') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'a.b' } });
    expect((body()[0] as { value: string }).value).toBe('a\\.b');
    expect(state().regexString).toBe('a\\.b');
    expect((screen.getByLabelText('Text') as HTMLInputElement).value).toBe('a.b');
    expect(state().canUndo).toBe(true);
  });

  it('the type picker converts through the store and keeps content and quantifier', () => {
    load('a+');
    fireEvent.change(screen.getByLabelText('Element type'), { target: { value: 'class' } });
    expect(state().regexString).toBe('[a]+');
    act(() => state().importRegex('a', [], 'javascript'));
    act(() => state().select(body()[0].id));
    fireEvent.change(screen.getByLabelText('Element type'), { target: { value: 'group' } });
    expect(state().regexString).toBe('(a)');
    expect(state().selectedId).toBe(body()[0].id);
    fireEvent.change(screen.getByLabelText('Element type'), { target: { value: 'digit' } });
    expect(state().regexString).toBe('\\d');
    act(() => state().importRegex('a|b', [], 'javascript'));
    act(() => state().select(body()[0].id));
    fireEvent.change(screen.getByLabelText('Element type'), { target: { value: 'lookahead' } });
    expect(state().regexString).toBe('(?=ab)');
  });

  it('offers constructs by flavour', () => {
    const keys = (flavor: string) => choicesFor(flavor).map((c) => c.key);
    expect(keys('ruby')).toEqual(expect.arrayContaining(['grapheme', 'groupAtomic']));
    expect(keys('ruby')).not.toContain('groupBalancing');
    expect(keys('csharp')).toContain('groupBalancing');
    expect(keys('csharp')).not.toContain('grapheme');
    expect(choicesFor('go').filter((c) => c.group === 'groups').map((c) => c.key)).toEqual(['group', 'groupNc', 'groupNamed']);
  });

  it('group editor: clearing a name makes the group capturing; flags rows move a letter across', () => {
    load('(?<y>a)');
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: '' } });
    expect((body()[0] as GroupNode).kind).toBe('capturing');
    act(() => state().importRegex('(?im:a)', [], 'java'));
    act(() => state().select(body()[0].id));
    fireEvent.click(screen.getByLabelText('Turn flag m off'));
    const group = body()[0] as GroupNode;
    expect(group.flagsOn).toBe('i');
    expect(group.flagsOff).toBe('m');
  });

  it('quantifier editor: range gives {2,5}, unbounded {2,}, bounded again {2,2}; possessive only where offered', () => {
    load('a', 'php');
    expect(screen.queryByLabelText('Possessive quantifier')).toBeNull();
    fireEvent.change(screen.getByLabelText('Quantifier'), { target: { value: 'range' } });
    expect(state().regexString).toBe('a{2,5}');
    fireEvent.click(screen.getByLabelText('Repeat without a maximum'));
    expect(state().regexString).toBe('a{2,}');
    fireEvent.click(screen.getByLabelText('Repeat without a maximum'));
    expect(state().regexString).toBe('a{2}');
    expect(screen.getByLabelText('Possessive quantifier')).toBeTruthy();
    act(() => state().setFlavor('python'));
    expect(screen.queryByLabelText('Possessive quantifier')).toBeNull();
  });

  it('the type picker walked with the keys only shows a choice until Enter or leaving takes it, and keeps the focus', () => {
    load('ab');
    const picker = () => screen.getByLabelText('Element type') as HTMLSelectElement;
    // WebKit fires a change for each arrow key on a closed select.
    const arrowTo = (value: string) => {
      fireEvent.keyDown(picker(), { key: 'ArrowDown' });
      fireEvent.change(picker(), { target: { value } });
      fireEvent.keyUp(picker(), { key: 'ArrowDown' });
    };
    picker().focus();
    arrowTo('dot');
    arrowTo('digit');
    expect([state().regexString, picker().value]).toEqual(['ab', 'digit']);
    fireEvent.keyDown(picker(), { key: 'Escape' });
    expect([state().regexString, picker().value]).toEqual(['ab', currentChoiceOf(body()[0])]);
    arrowTo('digit');
    fireEvent.keyDown(picker(), { key: 'Enter' });
    expect(state().regexString).toBe('\\d');
    expect(document.activeElement).toBe(picker());
    arrowTo('word');
    fireEvent.blur(picker());
    expect(state().regexString).toBe('\\w');
    // A choice picked from the open list (no key before it) is taken at once.
    picker().focus();
    fireEvent.change(picker(), { target: { value: 'digit' } });
    expect(state().regexString).toBe('\\d');
    expect(document.activeElement).toBe(picker());
  });

  it('the type picker of a class member offers only what a class holds', () => {
    load('[a]', 'javascript', (b) => (b[0] as { children: RegexNode[] }).children[0]);
    const offered = [...(screen.getByLabelText('Element type') as HTMLSelectElement).options].map((o) => o.value);
    expect(offered).toEqual(expect.arrayContaining(['literal', 'digit', 'word']));
    expect(offered.filter((key) => ['dot', 'grapheme', 'linebreak', 'group', 'class', 'lookahead', 'anchorStart', 'choice', 'backref'].includes(key))).toEqual([]);
  });

  it('the number stepper keys clamp and report changes', () => {
    load('a{2,5}');
    const max = screen.getByRole('spinbutton', { name: 'Maximum repetitions' });
    fireEvent.keyDown(max, { key: 'End' });
    expect(state().regexString).toBe('a{2,999}');
    fireEvent.keyDown(max, { key: 'Home' });
    expect(state().regexString).toBe('a{2}');
    fireEvent.keyDown(screen.getByRole('spinbutton', { name: 'Minimum repetitions' }), { key: 'PageDown' });
    expect(state().regexString).toBe('a{0,2}');
  });

  it('the expression box highlights the first occurrence of the selected node', () => {
    const view = load('ab(ab)', 'javascript', (b) => ((b[1] as GroupNode).children[0]));
    expect(view.container.querySelector('.ins-expression-mark')?.textContent).toBe('ab');
    expect(view.container.querySelector('.ins-expression-text')?.textContent).toBe('/ab(ab)/');
    const text = view.container.querySelector('.ins-expression-text')!;
    expect(text.firstChild?.textContent).toBe('/');
  });

  it('deleting a group from the header keeps its children and clears the selection, panel stays open', () => {
    load('(ab)c');
    fireEvent.click(screen.getByLabelText('Delete'));
    expect(state().regexString).toBe('abc');
    expect(state().selectedId).toBeNull();
    expect(state().activePanel).toBe('inspector');
  });

  it('actions wrap and insert through the store and fall back to their placeholder', () => {
    const view = load('a');
    const selects = within(view.container.querySelector('.ins-actions') as HTMLElement).getAllByRole('combobox');
    fireEvent.change(selects[0], { target: { value: 'negLookahead' } });
    expect(state().regexString).toBe('(?!a)');
    expect((selects[0] as HTMLSelectElement).value).toBe('');
  });

  it('the help button opens the node topic', () => {
    load('\\d');
    fireEvent.click(screen.getByLabelText('Open help for this element'));
    expect(state().helpSectionId).toBe('digit');
    expect(state().activePanel).toBe('help');
  });
});
