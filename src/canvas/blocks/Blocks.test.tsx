import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeGroup } from '../../model/nodes';
import { installFakeNative, uninstallFakeNative } from '../../platform/fakeNative';
import { resetShell } from '../../shell/testing';
import { useInterfaceStore, type InterfaceState } from '../../state/store';
import { CanvasDndProvider } from '../dnd/CanvasDndProvider';
import { DragActiveContext } from '../dnd/dragState';
import { RailroadCanvas } from '../RailroadCanvas';
import type * as tree from '../../model/tree';
import * as nodeInfo from '../nodeInfo';

// Every block works out its colour key once per render: counting those calls
// by node id counts the blocks React drew.
const drawn = vi.hoisted((): string[] => []);
vi.mock('../nodeInfo', async (original) => {
  const real = await original<typeof nodeInfo>();
  return {
    ...real,
    blockKindOf: (node: Parameters<typeof real.blockKindOf>[0]) => {
      drawn.push(node.id);
      return real.blockKindOf(node);
    },
  };
});

// Tree walks, counted: the group headings' numbers come from one walk of the
// model, not one per heading.
const walks = vi.hoisted(() => ({ count: 0 }));
vi.mock('../../model/tree', async (original) => {
  const real = await original<typeof tree>();
  return {
    ...real,
    walkNodes: (...args: Parameters<typeof real.walkNodes>) => {
      walks.count++;
      return real.walkNodes(...args);
    },
  };
});

const state = () => useInterfaceStore.getState();
const headings = () => [...document.querySelectorAll('.frame-heading')].map((e) => e.textContent);

/** A hundred capturing groups of a literal and a quantified digit: 300 nodes. */
const BIG = Array.from({ length: 100 }, (_, i) => `(${String.fromCharCode(97 + (i % 23))}\\d+)`).join('');

function drawnBy(change: (s: InterfaceState) => void): string[] {
  drawn.length = 0;
  act(() => change(state()));
  return [...new Set(drawn)].sort();
}

beforeEach(() => {
  resetShell();
  installFakeNative({ engine_available_for_flavor: () => false, engine_enabled_for_flavor: () => false });
  act(() => state().importRegex(BIG, [], 'javascript'));
  render(<CanvasDndProvider><RailroadCanvas /></CanvasDndProvider>);
});
afterEach(() => uninstallFakeNative());

describe('a canvas of 300 nodes draws only what a change touches', () => {
  const group = (i: number) => state().regex.body[i];
  const child = (i: number, k: number) => {
    const g = group(i);
    return g.type === 'group' ? g.children[k] : g;
  };
  const cases: [string, (s: InterfaceState) => void, () => string[]][] = [
    ['selecting a block', (s) => s.select(child(40, 0).id), () => [child(40, 0).id]],
    ['hovering a block', (s) => s.setHoveredNodeId(group(7).id), () => [group(7).id]],
    ['hovering a quantifier token rings only its block', (s) => s.setHoveredNodeId(`${child(3, 1).id}:q`, child(3, 1).id),
      () => [child(3, 1).id]],
    // The edited node and the group holding it are new objects; nothing else is.
    ['editing a node inside a group', (s) => s.setNodeQuantifier(child(55, 1).id, { kind: '*', lazy: false }),
      () => [group(55).id, child(55, 1).id]],
    ['removing a top-level group', (s) => s.removeNode(group(99).id), () => []],
  ];
  it.each(cases)('%s', (_name, change, expected) => {
    expect(document.querySelectorAll('.railroad-canvas [data-node-id]').length).toBe(400);
    const got = drawnBy(change);
    expect(got).toEqual(expected().sort());
  });

  it('moving the selection redraws the block it leaves and the one it reaches', () => {
    act(() => state().select(child(1, 0).id));
    expect(drawnBy((s) => s.select(child(2, 0).id))).toEqual([child(1, 0).id, child(2, 0).id].sort());
  });

  it('a canvas drawn again after the selection moved while it was away shows the selection and follows it', () => {
    const pressed = () => [...document.querySelectorAll('[aria-pressed="true"]')].map((e) => e.getAttribute('data-node-id'));
    act(() => state().select(child(1, 0).id));
    cleanup();
    act(() => state().select(child(5, 0).id));
    render(<CanvasDndProvider><RailroadCanvas /></CanvasDndProvider>);
    expect(pressed()).toEqual([child(5, 0).id]);
    act(() => state().select(child(6, 0).id));
    expect(pressed()).toEqual([child(6, 0).id]);
    act(() => state().setHoveredNodeId(`${child(6, 1).id}:q`, child(6, 1).id));
    expect(document.querySelector('.quant-badge.is-ringed')?.getAttribute('data-node-id')).toBe(`${child(6, 1).id}:q`);
    act(() => state().setHoveredNodeId(child(6, 1).id));
    expect(document.querySelector('.quant-badge.is-ringed')).toBeNull();
    expect(document.querySelector('.is-hovered')?.getAttribute('data-node-id')).toBe(child(6, 1).id);
  });

  it('a new capturing group in front renumbers every group heading after it', () => {
    expect(headings().slice(0, 2)).toEqual(['Capturing #1:', 'Capturing #2:']);
    act(() => state().commitTreeEdit((body) => {
      body.unshift(makeGroup('capturing', []));
    }));
    const shown = headings();
    expect(shown.length).toBe(101);
    expect(shown[0]).toBe('Capturing #1:');
    expect(shown[100]).toBe('Capturing #101:');
  });

  it('group headings cost one walk of the model however many groups it has', () => {
    const walksFor = (groups: number) => {
      walks.count = 0;
      act(() => state().importRegex('(a)'.repeat(groups), [], 'javascript'));
      expect(headings()).toHaveLength(groups);
      return walks.count;
    };
    expect(walksFor(200)).toBe(walksFor(10));
  });
});

describe('annotations', () => {
  it('show under their block while annotations are on, and stay the block\'s tooltip when off', () => {
    act(() => state().commitTreeEdit((body) => {
      const g = body[0];
      g.annotation = { label: 'the first group', aiGenerated: false };
      if (g.type === 'group') g.children[0].annotation = { label: 'a letter', aiGenerated: true };
    }));
    const under = () => [...document.querySelectorAll('.block-wrap > .block-annotation')].map((e) => [
      e.textContent, e.previousElementSibling?.getAttribute('title'), e.classList.contains('pill-annotation'),
    ]);
    act(() => state().setShowAnnotations(true));
    expect(under()).toEqual([['a letter', 'a letter', true], ['the first group', 'the first group', false]]);
    act(() => state().setShowAnnotations(false));
    expect(under()).toEqual([]);
    expect(document.querySelector('[title="a letter"]')?.classList.contains('pill-block')).toBe(true);
  });
});

describe('while a drag runs', () => {
  it('every place in every list is a drop slot, and the slots of the lists go again when it ends', () => {
    act(() => state().importRegex('(a\\d)x|\\w', [], 'javascript'));
    const choice = state().regex.body[0];
    if (choice.type !== 'choice') throw new Error('expected a choice');
    const group = choice.branches[0][0];
    const root = ['insert-root-0', 'insert-root-1'];
    const lists = [
      `insert-children-${group.id}-1`, `insert-branch-${choice.id}-0-1`,
      `insert-children-${group.id}-0`, `insert-children-${group.id}-2`,
      `insert-branch-${choice.id}-0-0`, `insert-branch-${choice.id}-0-2`,
      `insert-branch-${choice.id}-1-0`, `insert-branch-${choice.id}-1-1`,
    ];
    const slots = () => [...document.querySelectorAll('.railroad-canvas [data-slot-id]')]
      .map((e) => e.getAttribute('data-slot-id')).sort();
    const canvas = (dragging: boolean) => (
      <CanvasDndProvider>
        <DragActiveContext.Provider value={dragging}><RailroadCanvas /></DragActiveContext.Provider>
      </CanvasDndProvider>
    );
    cleanup();
    const { rerender } = render(canvas(false));
    expect(slots()).toEqual([...root].sort());
    rerender(canvas(true));
    expect(slots()).toEqual([...root, ...lists].sort());
    rerender(canvas(false));
    expect(slots()).toEqual([...root].sort());
  });
});
