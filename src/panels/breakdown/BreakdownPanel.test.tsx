import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import type { ClassNode, RegexNode } from '../../model/types';
import { useInterfaceStore } from '../../state/store';
import { renderInLocale, resetShell } from '../../shell/testing';
import { BreakdownPanel } from './BreakdownPanel';

beforeEach(() => resetShell());
afterEach(() => cleanup());

const state = () => useInterfaceStore.getState();
const body = () => state().regex.body;
const row = (container: HTMLElement, id: string) => container.querySelector(`.bd-row[data-node-id="${id}"]`) as HTMLElement;

function show(pattern: string, flavor = 'javascript') {
  act(() => state().importRegex(pattern, [], flavor));
  return renderInLocale(<BreakdownPanel />);
}

describe('breakdown panel', () => {
  it('an empty body shows nothing', () => {
    act(() => state().importRegex('', [], 'javascript'));
    const view = renderInLocale(<BreakdownPanel />);
    expect(view.container.textContent).toBe('');
  });

  it('the quantifier of a+ is a child row; of (a)+ a sibling after the group', () => {
    const view = show('a+');
    const a = body()[0].id;
    const aRow = row(view.container, a);
    const q = row(view.container, `${a}:q`);
    expect(aRow.parentElement?.querySelector(`[data-node-id="${a}:q"]`)).toBe(q);
    expect(q.textContent).toContain('Quantifier.');
    cleanup();
    const group = show('(a)+');
    const g = body()[0].id;
    const gRow = row(group.container, g);
    const gq = row(group.container, `${g}:q`);
    expect(gRow.closest('.bd-wrapper')?.contains(gq)).toBe(false);
    expect(gq.parentElement).toBe(group.container.querySelector('.bd-tree'));
  });

  it('hovering a quantifier row marks its node as related; leaving the tree clears it', () => {
    const view = show('a+');
    const a = body()[0].id;
    fireEvent.pointerEnter(row(view.container, `${a}:q`));
    expect(state().hoveredNodeId).toBe(`${a}:q`);
    expect(state().relatedNodeId).toBe(a);
    expect(row(view.container, a).className).toContain('bd-related');
    fireEvent.pointerLeave(view.container.querySelector('.bd-tree')!);
    expect(state().hoveredNodeId).toBeNull();
  });

  it('a separator row hovers its choice; a click selects in place without opening the inspector', () => {
    const view = show('a|b');
    const choice = body()[0].id;
    fireEvent.pointerEnter(row(view.container, `${choice}:sep1`));
    expect(state().hoveredNodeId).toBe(choice);
    act(() => state().setActivePanel('breakdown'));
    fireEvent.click(row(view.container, choice));
    expect(state().selectedId).toBe(choice);
    expect(state().activePanel).toBe('breakdown');
    expect(row(view.container, choice).className).toContain('bd-selected');
  });

  it('double-click opens the node topic, or the topic its English label names', () => {
    const view = show('[^a-z]');
    const cls = body()[0] as ClassNode;
    fireEvent.doubleClick(row(view.container, cls.id));
    expect(state().helpSectionId).toBe('class');
    useInterfaceStore.setState({ helpSectionId: null });
    fireEvent.doubleClick(row(view.container, cls.children[0].id));
    expect(state().helpSectionId).toBe('range');
  });

  it('a collapsible row toggles its children and works from the keyboard', () => {
    const view = show('(ab)');
    const g = body()[0] as RegexNode & { children: RegexNode[] };
    const child = g.children[0].id;
    expect(row(view.container, child)).toBeTruthy();
    fireEvent.keyDown(row(view.container, g.id), { key: 'Enter' });
    expect(row(view.container, child)).toBeNull();
    fireEvent.click(row(view.container, g.id));
    expect(row(view.container, child)).toBeTruthy();
  });

  it('a changed pattern clears an old AI description; one set with the new pattern stays', () => {
    show('a');
    act(() => {
      state().setAiDescription('old');
      state().setAiExplanation('old explanation');
    });
    expect(screen.getByText('old explanation')).toBeTruthy();
    act(() => state().importRegex('b', [], 'javascript'));
    expect(state().aiDescription).toBeNull();
    expect(state().aiExplanation).toBeNull();
    act(() => {
      state().importRegex('c', [], 'javascript');
      state().setAiDescription('new');
    });
    expect(state().aiDescription).toBe('new');
  });

  it('rows show the short description and the long one while hovered', () => {
    const view = show('\\d');
    const d = body()[0].id;
    expect(row(view.container, d).textContent).toContain('A digit');
    fireEvent.pointerEnter(row(view.container, d));
    expect(row(view.container, d).textContent).toContain('Matches one digit');
  });
});
