import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import type { PanelId } from './panels';
import { useInterfaceStore } from '../state/store';
import { renderShell, resetShell, stubDarkScheme } from './testing';

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
});
afterEach(cleanup);

const ctrl = (code: string, key: string, target: Element | Window = window) =>
  fireEvent.keyDown(target, { code, key, ctrlKey: true });

describe('application frame', () => {
  it('renders its landmarks, the panel tabs and the open panel’s placeholder', () => {
    renderShell();
    expect(screen.getByRole('banner', { name: 'Pattern' })).toBeTruthy();
    expect(screen.getByRole('main', { name: 'Diagram canvas' })).toBeTruthy();
    expect(screen.getByRole('contentinfo', { name: 'Status' })).toBeTruthy();
    expect(screen.getByRole('navigation', { name: 'Panels' })).toBeTruthy();
    expect(screen.getByRole('textbox', { name: 'Regular expression input' })).toBeTruthy();

    const tabs = within(screen.getByRole('tablist')).getAllByRole('tab');
    expect(tabs.map((t) => t.getAttribute('aria-label'))).toEqual([
      'AI Builder', 'Inspector', 'Breakdown', 'Test', 'Code', 'Library', 'Help', 'Search Files',
    ]);
    expect(tabs[0].getAttribute('title')).toBe('AI Builder \u00a0Ctrl+1');

    const panel = screen.getByRole('complementary', { name: 'AI Regex Builder' });
    expect(within(panel).getByRole('heading', { level: 2, name: 'AI Regex Builder' })).toBeTruthy();
    expect(within(panel).getByRole('textbox', { name: 'AI chat message input' })).toBeTruthy();
  });

  it('the status bar tells what the pattern holds, and the Inspector tab shows a dot while a node is selected', () => {
    renderShell();
    const status = screen.getByRole('contentinfo', { name: 'Status' });
    const dot = () => screen.getByRole('tab', { name: 'Inspector' }).querySelector('[data-node-selected]');
    expect(status.textContent).toContain('No pattern yet');
    expect(dot()).toBeNull();
    act(() => useInterfaceStore.getState().importRegex('a\\d+', [], 'python'));
    expect(status.textContent).toContain('2 elements · Python');
    act(() => useInterfaceStore.getState().select(useInterfaceStore.getState().regex.body[1].id));
    expect(dot()).not.toBeNull();
    act(() => useInterfaceStore.getState().clearSelection());
    expect(dot()).toBeNull();
  });

  it('speaks the chosen language', () => {
    renderShell('de');
    expect(screen.getByRole('complementary', { name: 'KI-Regex-Builder' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Aufschlüsselung' })).toBeTruthy();
  });

  it('opens panels from the tabs, keeps the active one open and closes with ✕', async () => {
    renderShell();
    fireEvent.click(screen.getByRole('tab', { name: 'Test' }));
    expect(screen.getByRole('complementary', { name: 'Test & Replace' })).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Test' }));
    expect(screen.getByRole('complementary', { name: 'Test & Replace' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Test' }).tabIndex).toBe(0);
    expect(screen.getByRole('tab', { name: 'Code' }).tabIndex).toBe(-1);

    // Closed from the keys, the panel hands the focus to its tab.
    const close = screen.getByRole('button', { name: 'Close panel' });
    close.focus();
    fireEvent.click(close);
    expect(screen.queryByRole('complementary', { name: 'Test & Replace' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'Test' }));
    await waitFor(() => expect(localStorage.getItem('tb-active-panel')).toBe('null'));
  });

  it.each([
    ['closed by its key or the View menu', null],
    ['replaced by another panel', 'code'],
  ] as const)('a panel %s hands the focus it held to its tab; a focus elsewhere stays', (_, next) => {
    renderShell();
    fireEvent.click(screen.getByRole('tab', { name: 'Test' }));
    screen.getByRole('button', { name: 'Close panel' }).focus();
    act(() => useInterfaceStore.getState().setActivePanel(next));
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'Test' }));

    act(() => useInterfaceStore.getState().setActivePanel('test'));
    const canvas = screen.getByRole('main', { name: 'Diagram canvas' });
    canvas.tabIndex = -1;
    canvas.focus();
    act(() => useInterfaceStore.getState().setActivePanel(next));
    expect(document.activeElement).toBe(canvas);
  });

  it('moves focus along the tabs with the arrow keys, wrapping around', () => {
    renderShell();
    const tabs = screen.getAllByRole('tab');
    tabs[0].focus();
    fireEvent.keyDown(tabs[0], { key: 'ArrowUp' });
    expect(document.activeElement).toBe(tabs[7]);
    fireEvent.keyDown(tabs[7], { key: 'ArrowDown' });
    expect(document.activeElement).toBe(tabs[0]);
    fireEvent.keyDown(tabs[0], { key: 'End' });
    expect(document.activeElement).toBe(tabs[7]);
  });

  it('toggles panels with Ctrl+digit, but not while typing in the pattern field', () => {
    renderShell();
    ctrl('Digit3', '3');
    expect(useInterfaceStore.getState().activePanel).toBe('breakdown');
    ctrl('Digit3', '3');
    expect(useInterfaceStore.getState().activePanel).toBeNull();
    ctrl('Digit8', '8');
    expect(useInterfaceStore.getState().activePanel).toBe('grep');
    ctrl('Digit0', '0');
    expect(useInterfaceStore.getState().activePanel).toBeNull();

    const field = screen.getByRole('textbox', { name: 'Regular expression input' });
    field.focus();
    ctrl('Digit1', '1', field);
    expect(useInterfaceStore.getState().activePanel).toBeNull();

    ctrl('Comma', ',');
    expect(useInterfaceStore.getState().rightOverlay).toBeNull();
    field.blur();
    ctrl('Comma', ',');
    expect(useInterfaceStore.getState().rightOverlay).toBe('settings');
  });

  it('leaves the pattern alone while a modal dialog is open, and Ctrl+C to text selected outside the canvas', () => {
    renderShell();
    const state = () => useInterfaceStore.getState();
    act(() => state().importRegex('ab', [], 'javascript'));
    act(() => state().select(state().regex.body[0].id));
    ctrl('Comma', ',');
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy();
    const inDialog = document.activeElement!;
    for (const key of ['Delete', 'Backspace']) fireEvent.keyDown(inDialog, { key });
    ctrl('KeyD', 'd', inDialog);
    ctrl('KeyZ', 'z', inDialog);
    ctrl('Digit3', '3', inDialog);
    expect(state().regexString).toBe('ab');
    expect(state().activePanel).not.toBe('breakdown');
    ctrl('Comma', ',', inDialog);
    expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();

    // Text selected in a panel is the user's to copy: the key goes on to the
    // platform's Copy, and the node clipboard stays empty.
    const status = screen.getByRole('contentinfo', { name: 'Status' });
    window.getSelection()!.selectAllChildren(status);
    expect(ctrl('KeyC', 'c')).toBe(true);
    ctrl('KeyV', 'v');
    expect(state().regexString).toBe('ab');
    window.getSelection()!.removeAllRanges();
    expect(ctrl('KeyC', 'c')).toBe(false);
    ctrl('KeyV', 'v');
    expect(state().regexString).toBe('abab');
  });

  it('Ctrl+K puts the focus in the pattern field', () => {
    renderShell();
    ctrl('KeyK', 'k');
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Regular expression input' }));
  });
});

describe('theme button', () => {
  it('switches between light and dark, names the other mode and persists the choice', async () => {
    act(() => useInterfaceStore.getState().setThemeMode('light'));
    renderShell();
    fireEvent.click(screen.getByRole('button', { name: 'Switch to dark appearance' }));
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    await waitFor(() => expect(localStorage.getItem('tb-theme')).toBe('"dark"'));
    fireEvent.click(screen.getByRole('button', { name: 'Switch to light appearance' }));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });

  it('follows a dark system while the mode is automatic', async () => {
    stubDarkScheme(true);
    renderShell();
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(await screen.findByRole('button', { name: 'Switch to light appearance' })).toBeTruthy();
  });
});

describe('panel widths', () => {
  const setWidth = (innerWidth: number, panel: PanelId, width: number) => {
    Object.defineProperty(window, 'innerWidth', { value: innerWidth, configurable: true });
    useInterfaceStore.getState().setPanelWidth(panel, width);
    return useInterfaceStore.getState().panelWidths[panel];
  };
  const cases: [string, [number, PanelId, number], number][] = [
    ['below the minimum', [1400, 'breakdown', 200], 360],
    ['above the cap of a narrow window', [900, 'test', 599], 500],
    ['never above 600', [2000, 'grep', 900], 600],
    ['a very narrow window still allows the minimum', [600, 'breakdown', 500], 360],
  ];
  it.each(cases)('%s', (_name, args, expected) => {
    expect(setWidth(...args)).toBe(expected);
  });

  it('a double-click near the maximum goes back to the default width', async () => {
    setWidth(900, 'test', 497);
    useInterfaceStore.getState().togglePanelMaxWidth('test');
    expect(useInterfaceStore.getState().panelWidths.test).toBe(400);
    useInterfaceStore.getState().togglePanelMaxWidth('test');
    expect(useInterfaceStore.getState().panelWidths.test).toBe(500);
    await waitFor(() => expect(JSON.parse(localStorage.getItem('tb-panel-widths')!).test).toBe(500));
  });
});
