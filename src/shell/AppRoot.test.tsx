import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setCatalogLocale } from '../i18n/catalog';
import { installFakeNative, uninstallFakeNative, type FakeNative } from '../platform/fakeNative';
import { AppRoot } from './AppRoot';
import { useInterfaceStore } from '../state/store';
import { resetShell, stubDarkScheme } from './testing';
import { keepUndoInItsField, startsWindowDrag } from './windowKeys';

let fake: FakeNative;

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  fake = installFakeNative({ set_menu_strings: () => null, 'window|start_dragging': () => null });
});
afterEach(() => {
  cleanup();
  uninstallFakeNative();
  setCatalogLocale('en');
});

const menuStringCalls = () =>
  fake.calls.filter((c) => c.kind === 'command' && c.name === 'set_menu_strings').map((c) => c.args.strings as Record<string, string>);

describe('language switch', () => {
  it('re-labels the frame and sends the native menu its labels', async () => {
    render(<AppRoot />);
    await waitFor(() => expect(menuStringCalls()).toHaveLength(1));
    expect(menuStringCalls()[0]['menu.file.title']).toBe('File');
    expect(Object.keys(menuStringCalls()[0])).toHaveLength(42);

    act(() => useInterfaceStore.getState().setLocale('nl'));
    expect(screen.getByRole('tab', { name: 'Bibliotheek' })).toBeTruthy();
    await waitFor(() => expect(localStorage.getItem('tb-locale')).toBe('"nl"'));
    await waitFor(() => expect(menuStringCalls()).toHaveLength(2));
    expect(menuStringCalls()[1]['menu.file.title']).toBe('Bestand');
    const languages = fake.calls.filter((c) => c.kind === 'command' && c.name === 'set_menu_strings').map((c) => c.args.language);
    expect(languages).toEqual(['en', 'nl']);
  });

  it('keeps the focus on the language list it was changed from', async () => {
    render(<AppRoot />);
    act(() => useInterfaceStore.getState().toggleRightOverlay('settings'));
    const list = document.getElementById('settings-locale') as HTMLSelectElement;
    list.focus();
    fireEvent.change(list, { target: { value: 'de' } });
    expect(useInterfaceStore.getState().locale).toBe('de');
    expect(document.activeElement?.id).toBe('settings-locale');
    expect(document.activeElement).not.toBe(list);
    // The AI settings of the rebuilt dialog finish loading.
    await act(async () => {});
  });

  it('keeps the focus on a control without an id, in its place in the rebuilt interface', async () => {
    render(<AppRoot />);
    act(() => useInterfaceStore.getState().toggleRightOverlay('settings'));
    const importButton = () => document.querySelector<HTMLElement>('[data-testid=translation-file]')!.previousElementSibling;
    (importButton() as HTMLElement).focus();
    const before = document.activeElement;
    // As an imported translation does, which switches to its language.
    act(() => useInterfaceStore.getState().setLocale('nl'));
    expect(document.activeElement).toBe(importButton());
    expect(document.activeElement).not.toBe(before);
    await act(async () => {});
  });
});

describe('closing Settings after a change of language', () => {
  const opened = {
    block: () => document.querySelector<HTMLElement>('[data-railroad-canvas] [data-node-id]'),
    gear: () => document.querySelector<HTMLElement>('.activity-bar button[aria-pressed]'),
  };

  it.each([
    ['the block it was opened from, drawn anew', 'block', false, opened.block],
    ['the settings button it was opened from, drawn anew', 'gear', false, opened.gear],
    ['the canvas when the block it was opened from is gone', 'block', true, () => document.querySelector<HTMLElement>('[data-railroad-canvas]')],
  ] as const)('gives the focus back to %s', async (_, from, removed, expected) => {
    act(() => useInterfaceStore.getState().importRegex('ab', [], 'javascript'));
    render(<AppRoot />);
    opened[from]()!.focus();
    act(() => useInterfaceStore.getState().toggleRightOverlay('settings'));
    const list = document.getElementById('settings-locale') as HTMLSelectElement;
    list.focus();
    fireEvent.change(list, { target: { value: 'de' } });
    expect(document.activeElement?.id).toBe('settings-locale');
    if (removed) act(() => useInterfaceStore.getState().replaceBody([]));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(useInterfaceStore.getState().rightOverlay).toBeNull();
    expect(document.activeElement).toBe(expected());
    expect(document.activeElement).not.toBe(document.body);
    await act(async () => {});
  });
});

describe("the window's own look", () => {
  it('follows the look the page shows, and the desktop while the mode is the system', async () => {
    fake.on('window|set_theme', () => null);
    const sent = () => fake.calls.filter((c) => c.kind === 'plugin' && c.command === 'set_theme').map((c) => c.args.value);
    render(<AppRoot />);
    await waitFor(() => expect(sent()).toEqual([null]));
    act(() => useInterfaceStore.getState().setThemeMode('dark'));
    await waitFor(() => expect(sent()).toEqual([null, 'dark']));
    act(() => useInterfaceStore.getState().setThemeMode('light'));
    await waitFor(() => expect(sent()).toEqual([null, 'dark', 'light']));
    act(() => useInterfaceStore.getState().setThemeMode('system'));
    await waitFor(() => expect(sent()).toEqual([null, 'dark', 'light', null]));
  });
});

describe('window dragging', () => {
  const button = document.createElement('button');
  const tabChild = document.createElement('span');
  const tab = document.createElement('div');
  tab.setAttribute('role', 'tab');
  tab.append(tabChild);
  const plain = document.createElement('div');

  const cases: [string, { button: number; clientY: number; target: Element }, boolean][] = [
    ['empty space near the top', { button: 0, clientY: 30, target: plain }, true],
    ['exactly 40 px down', { button: 0, clientY: 40, target: plain }, true],
    ['below the strip', { button: 0, clientY: 41, target: plain }, false],
    ['secondary button', { button: 2, clientY: 10, target: plain }, false],
    ['on a button', { button: 0, clientY: 10, target: button }, false],
    ['inside a tab', { button: 0, clientY: 10, target: tabChild }, false],
  ];
  it.each(cases)('%s', (_name, press, expected) => {
    expect(startsWindowDrag(press)).toBe(expected);
  });

  it('asks the program to move the window for a press on the top strip', () => {
    render(<AppRoot />);
    fireEvent.mouseDown(screen.getByRole('banner'), { button: 0, clientY: 20 });
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Paste' }), { button: 0, clientY: 20 });
    const drags = fake.calls.filter((c) => c.kind === 'plugin' && c.command === 'start_dragging');
    expect(drags).toEqual([{ kind: 'plugin', group: 'window', command: 'start_dragging', args: {} }]);
  });
});

describe('undo kept in its field', () => {
  it('cancels a key\'s undo that lands in another field, and leaves a later undo of the Edit menu alone', () => {
    document.body.innerHTML = '<input id="a"><input id="b">';
    const stop = keepUndoInItsField();
    const undoIn = (id: string) => {
      const event = new InputEvent('beforeinput', { inputType: 'historyUndo', bubbles: true, cancelable: true });
      document.getElementById(id)!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    (document.getElementById('a') as HTMLInputElement).focus();
    fireEvent.keyDown(document.activeElement!, { key: 'z', ctrlKey: true });
    expect([undoIn('b'), undoIn('a')]).toEqual([true, false]);
    const now = performance.now();
    vi.spyOn(performance, 'now').mockReturnValue(now + 3000);
    expect(undoIn('b')).toBe(false);
    vi.restoreAllMocks();
    stop();
  });
});
