import { act, fireEvent, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { pressMayDrag } from '../canvas/dnd/CanvasDndProvider';
import { renderShell, resetShell } from '../shell/testing';
import { useInterfaceStore } from '../state/store';
import { monoFontSize } from './Palette';
import { PALETTE_ITEMS } from './paletteItems';

const state = () => useInterfaceStore.getState();
const section = (category: string) => document.querySelector<HTMLElement>(`[data-category="${category}"]`);
const labels = (category: string) =>
  [...(section(category)?.querySelectorAll('.palette-item-label') ?? [])].map((e) => e.textContent);

beforeEach(() => resetShell());

describe('palette', () => {
  it('holds 33 items', () => {
    expect(PALETTE_ITEMS).toHaveLength(33);
  });

  it('with go leaves out lookarounds and offers only the plain group', () => {
    act(() => state().setFlavor('go'));
    renderShell();
    expect(section('lookarounds')).toBeNull();
    expect(labels('groups')).toEqual(['Group']);
  });

  it('offers Balancing with csharp only', () => {
    act(() => state().setFlavor('csharp'));
    const { unmount } = renderShell();
    expect(labels('groups')).toContain('Balancing');
    unmount();
    act(() => state().setFlavor('java'));
    renderShell();
    expect(labels('groups')).not.toContain('Balancing');
  });

  it('folds a category on click and in icon mode shows every category open with compact labels', () => {
    renderShell();
    const header = within(section('anchors')!).getByRole('button', { name: 'Anchors — show or hide' });
    fireEvent.click(header);
    expect(labels('anchors')).toEqual([]);
    fireEvent.keyDown(header, { key: 'Enter' });
    expect(labels('anchors')).toContain('Start');
    fireEvent.click(screen.getByTitle('Compact sidebar'));
    expect(state().sidebarMode).toBe('icon');
    expect(state().canvasLabelMode).toBe('compact');
    expect(section('anchors')!.querySelectorAll('.palette-item').length).toBeGreaterThan(0);
  });

  it.each([['abc', 11], ['[…]', 11], ['(?=)', 10], ['(?i:…)', 8], ['[a-z&&…]', 7]])('icon font for %s is %ipx', (mono, px) => {
    expect(monoFontSize(mono)).toBe(px);
  });

  it('never starts a drag from inside an element marked data-no-dnd', () => {
    document.body.innerHTML = '<header data-no-dnd><textarea id="f"></textarea></header><div id="p"></div>';
    expect(pressMayDrag(document.getElementById('f'))).toBe(false);
    expect(pressMayDrag(document.getElementById('p'))).toBe(true);
  });
});

describe('palette items for assistive technology', () => {
  it('are out of the Tab order and described in the interface language as dragged with the pointer', () => {
    renderShell('de');
    const item = document.querySelector<HTMLElement>('[data-palette-item]')!;
    expect(item.tabIndex).toBe(-1);
    const described = document.getElementById(item.getAttribute('aria-describedby')!);
    expect(described?.textContent).toBe('Mit dem Zeiger auf die Arbeitsfläche oder in einen Bereich ziehen.');
  });
});
