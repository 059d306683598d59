// Native menu clicks reach the frame through the relay and act on it.
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { relayMenuActions } from '../platform/menuRelay';
import { dispatchNativeEvent } from '../platform/native';
import { useInterfaceStore } from '../state/store';
import { renderShell, resetShell, stubDarkScheme } from './testing';

let stopRelay: () => void = () => {};

beforeEach(async () => {
  resetShell();
  stubDarkScheme(true);
  installFakeNative();
  stopRelay = await relayMenuActions();
});
afterEach(() => {
  stopRelay();
  cleanup();
  uninstallFakeNative();
});

const menu = (id: string) => act(() => dispatchNativeEvent('menu-action', id));
const state = () => {
  const s = useInterfaceStore.getState();
  return { panel: s.activePanel, mode: s.themeMode, theme: document.documentElement.getAttribute('data-theme') };
};

describe('menu actions in the frame', () => {
  it('runs theme and panel items in sequence; unknown ids change nothing', () => {
    renderShell();
    const steps: [string, { panel: string | null; mode: string; theme: string | null }][] = [
      ['theme_light', { panel: 'ai', mode: 'light', theme: 'light' }],
      ['panel_grep', { panel: 'grep', mode: 'light', theme: 'light' }],
      ['theme_dark', { panel: 'grep', mode: 'dark', theme: 'dark' }],
      ['panel_grep', { panel: null, mode: 'dark', theme: 'dark' }],
      ['panel_code', { panel: 'code', mode: 'dark', theme: 'dark' }],
      ['no_such_item', { panel: 'code', mode: 'dark', theme: 'dark' }],
      ['theme_light', { panel: 'code', mode: 'light', theme: 'light' }],
      ['theme_auto', { panel: 'code', mode: 'system', theme: 'dark' }],
      ['toggle_inspector', { panel: 'inspector', mode: 'system', theme: 'dark' }],
      ['panel_close', { panel: null, mode: 'system', theme: 'dark' }],
      ['grep_files', { panel: 'grep', mode: 'system', theme: 'dark' }],
      ['grep_files', { panel: 'grep', mode: 'system', theme: 'dark' }],
    ];
    for (const [id, expected] of steps) {
      menu(id);
      expect({ id, ...state() }).toEqual({ id, ...expected });
    }
    expect(screen.getByRole('complementary', { name: 'Search in Files' })).toBeTruthy();
  });

  it('focus_input focuses the pattern field and selects its text; settings toggles the overlay', () => {
    act(() => useInterfaceStore.getState().importRegex('a+b'));
    renderShell();
    const field = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Regular expression input' });
    menu('focus_input');
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 3]);
    menu('settings');
    expect(useInterfaceStore.getState().rightOverlay).toBe('settings');
    menu('settings');
    expect(useInterfaceStore.getState().rightOverlay).toBeNull();
  });

  it('while a modal dialog shows, items that would change what is behind it do nothing', () => {
    renderShell();
    act(() => useInterfaceStore.getState().setAiConsentPending(true));
    const saved = useInterfaceStore.getState().savedPatterns.length;
    const zooms: unknown[] = [];
    const listener = (e: Event) => zooms.push((e as CustomEvent).detail);
    window.addEventListener('canvas-zoom', listener);
    for (const id of ['new_pattern', 'panel_grep', 'zoom_canvas_in', 'settings']) menu(id);
    window.removeEventListener('canvas-zoom', listener);
    expect([useInterfaceStore.getState().savedPatterns.length, state().panel, zooms, useInterfaceStore.getState().rightOverlay])
      .toEqual([saved, 'ai', [], null]);
    menu('theme_light');
    expect(state().mode).toBe('light');
    // Nor does the page's own key for the settings open them over the dialog.
    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    expect(useInterfaceStore.getState().rightOverlay).toBeNull();
  });

  it('zoom items become canvas-zoom events', () => {
    renderShell();
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener('canvas-zoom', listener);
    menu('zoom_canvas_in');
    menu('zoom_canvas_out');
    menu('zoom_canvas_reset');
    window.removeEventListener('canvas-zoom', listener);
    expect(seen).toEqual(['in', 'out', 'reset']);
  });
});
