import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { applyTranslationOverrides, setCatalogLocale } from '../i18n/catalog';
import { installFakeNative, uninstallFakeNative, type FakeNative } from '../platform/fakeNative';
import { AppRoot } from '../shell/AppRoot';
import { resetShell, stubDarkScheme } from '../shell/testing';
import { useInterfaceStore } from '../state/store';

let fake: FakeNative;
let notes: { title: string; body?: string }[];
let autostart: boolean;

function desktop() {
  notes = [];
  autostart = true;
  fake = installFakeNative({
    set_menu_strings: () => null,
    'notification|is_permission_granted': () => true,
    'notification|notify': (a) => {
      notes.push({ title: String(a.title), body: a.body as string | undefined });
      return 1;
    },
    'autostart|is_enabled': () => autostart,
    'autostart|enable': () => {
      autostart = true;
      return null;
    },
    'autostart|disable': () => {
      autostart = false;
      return null;
    },
    'dialog|save': () => '/home/u/tavelbrook-translations-nl.json',
    write_file_text: () => null,
  });
}

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  desktop();
});
afterEach(() => {
  cleanup();
  uninstallFakeNative();
  applyTranslationOverrides({});
  setCatalogLocale('en');
  document.documentElement.removeAttribute('style');
});

const ui = () => useInterfaceStore.getState();
const openSettings = () => act(() => ui().toggleRightOverlay('settings'));
const dialog = () => screen.getByRole('dialog', { name: 'Settings' });
const menuLabels = () =>
  fake.calls.filter((c) => c.kind === 'command' && c.name === 'set_menu_strings').map((c) => c.args.strings as Record<string, string>);

function pick(testId: string, name: string, text: string) {
  const input = screen.getByTestId(testId) as HTMLInputElement;
  const file = new File([text], name, { type: 'application/json' });
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  fireEvent.change(input);
}

describe('settings overlay', () => {
  it('opens and closes through the store, Escape and the close button', async () => {
    render(<AppRoot />);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(within(dialog()).getByRole('region', { name: 'Settings' })).toBeTruthy();
    expect(document.body.classList.contains('modal-open')).toBe(true);
    fireEvent.keyDown(dialog(), { key: 'Escape' });
    expect(ui().rightOverlay).toBeNull();
    expect(document.body.classList.contains('modal-open')).toBe(false);

    openSettings();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Close settings' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    openSettings();
    fireEvent.click(dialog()); // the backdrop
    expect(ui().rightOverlay).toBeNull();
  });

  it('keeps Tab inside the card: from the last control to the close button and back', () => {
    render(<AppRoot />);
    openSettings();
    const d = dialog();
    const focusable = [...d.querySelectorAll<HTMLElement>('button, select, input:not([hidden])')].filter(
      (el) => !(el as HTMLButtonElement).disabled && !el.closest('[hidden]') && !(el as HTMLInputElement).hidden,
    );
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    expect(first.getAttribute('aria-label')).toBe('Close settings');
    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
  });

  it('changes preferences in place and persists them', async () => {
    render(<AppRoot />);
    openSettings();
    const d = dialog();
    fireEvent.click(within(d).getByRole('button', { name: /^Dark theme preview/ }));
    expect(ui().themeMode).toBe('dark');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');

    fireEvent.change(within(d).getByRole('combobox', { name: 'Color palette' }), { target: { value: 'rose-pine' } });
    expect(ui().themeName).toBe('rose-pine');
    expect(document.documentElement.style.getPropertyValue('--accent')).toBe('#c4a7e7');

    fireEvent.click(within(d).getByRole('switch', { name: 'Tahoe-style rounded corners' }));
    expect(ui().tahoeCorners).toBe(false);
    expect(document.documentElement.classList.contains('no-tahoe-corners')).toBe(true);
    fireEvent.click(within(d).getByRole('switch', { name: 'Wrap canvas' }));
    expect(ui().canvasLayout).toBe('wrap');
    fireEvent.click(within(d).getByRole('switch', { name: 'Compact elements sidebar' }));
    expect(ui().sidebarMode).toBe('icon');

    await waitFor(() => expect(localStorage.getItem('tb-theme-name')).toBe('"rose-pine"'));
    expect(localStorage.getItem('tb-theme')).toBe('"dark"');
    expect(localStorage.getItem('tb-tahoe-corners')).toBe('false');
    expect(localStorage.getItem('tb-canvas-layout')).toBe('"wrap"');
    expect(localStorage.getItem('tb-sidebar')).toBe('"icon"');
  });

  it('launch at login reads the system state when opened and toggles it', async () => {
    render(<AppRoot />);
    openSettings();
    const toggle = within(dialog()).getByRole('switch', { name: 'Launch at login' }) as HTMLInputElement;
    await waitFor(() => expect(toggle.checked).toBe(true));
    fireEvent.click(toggle);
    await waitFor(() => expect(toggle.checked).toBe(false));
    expect(autostart).toBe(false);
    fake.on('autostart|enable', () => {
      throw new Error('no');
    });
    fireEvent.click(toggle);
    await new Promise((r) => setTimeout(r, 0));
    expect(toggle.checked).toBe(false);
  });

  it('has no General section in a plain browser', () => {
    uninstallFakeNative();
    render(<AppRoot />);
    openSettings();
    expect(within(dialog()).queryByRole('switch', { name: 'Launch at login' })).toBeNull();
    expect(within(dialog()).getByRole('heading', { name: 'Appearance' })).toBeTruthy();
  });
});

describe('palette import from a file', () => {
  const kanagawa = JSON.stringify({ id: 'kanagawa', name: 'Kanagawa', supports: 'dark', dark: { '--accent': '#7e9cd8' } });

  it('installs a dark-only palette, locks the mode cards, and lists it for removal', async () => {
    render(<AppRoot />);
    act(() => ui().setThemeMode('light'));
    openSettings();
    pick('palette-file', 'kanagawa.json', kanagawa);
    await waitFor(() => expect(ui().themeName).toBe('kanagawa'));
    expect(notes).toEqual([{ title: 'Theme installed', body: 'Kanagawa is now active.' }]);
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');

    const d = dialog();
    const card = (name: RegExp) => within(d).getByRole('button', { name }) as HTMLButtonElement;
    expect(card(/^Dark theme preview/).getAttribute('aria-pressed')).toBe('true');
    expect(card(/^Auto theme preview/).disabled).toBe(true);
    expect(card(/^Light theme preview/).disabled).toBe(true);
    expect(within(d).getByText('Kanagawa is dark-only — mode toggle is disabled while this theme is active.')).toBeTruthy();
    expect(within(d).getByRole('option', { name: 'Kanagawa (dark)' })).toBeTruthy();

    fireEvent.click(within(d).getByRole('button', { name: 'Remove custom theme Kanagawa' }));
    expect(ui().themeName).toBe('default');
    expect(card(/^Auto theme preview/).disabled).toBe(false);
    expect(within(d).queryByRole('option', { name: 'Kanagawa (dark)' })).toBeNull();
  });

  const refusals: [string, string, { title: string; body: string }][] = [
    ['not JSON', '{', { title: 'Theme import failed', body: expect.stringContaining('Invalid JSON: ') }],
    ['a built-in id', JSON.stringify({ id: 'nord', name: 'N', supports: 'both', light: {}, dark: {} }),
      { title: 'Theme import rejected', body: '"nord" matches a bundled theme id. Rename before importing.' }],
    ['a remote image in a value', JSON.stringify({ id: 'x', name: 'X', supports: 'light', light: { '--bg': 'url(https://e.example/a)' } }),
      { title: 'Theme import failed', body: 'Rejected unsafe value on "--bg": themes may only contain color strings.' }],
  ];
  it.each(refusals)('refuses %s with its reason and changes nothing', async (_name, text, note) => {
    render(<AppRoot />);
    openSettings();
    pick('palette-file', 'p.json', text);
    await waitFor(() => expect(notes).toHaveLength(1));
    expect(notes[0]).toEqual(note);
    expect(ui().themeName).toBe('default');
    expect(localStorage.getItem('tb-custom-themes')).toBeNull();
  });
});

describe('language section', () => {
  it('switching the language re-labels the overlay and sends the French menu labels', async () => {
    render(<AppRoot />);
    openSettings();
    fireEvent.change(screen.getByRole('combobox', { name: 'Application language (experimental)' }), { target: { value: 'fr' } });
    expect(screen.getByRole('dialog', { name: 'Paramètres' })).toBeTruthy();
    await waitFor(() => expect(menuLabels().at(-1)?.['menu.file.title']).toBe('Fichier'));
    expect(Object.keys(menuLabels().at(-1)!)).toHaveLength(42);
  });

  it('importing a German file while Dutch is shown installs it and switches interface and menu', async () => {
    act(() => ui().setLocale('nl'));
    render(<AppRoot />);
    openSettings();
    const german = { locale: 'de', name: 'Mein DE', messages: { 'ui.about.copyright': 'x', 'menu.file.new': 'Neuer Ausdruck', 'ui.settings.close': 'Zumachen' } };
    pick('translation-file', 'de.json', JSON.stringify(german));
    await waitFor(() => expect(ui().locale).toBe('de'));
    expect(notes).toEqual([{ title: 'Übersetzungen installiert', body: '2 Texte für Deutsch importiert.' }]);
    expect(screen.getByRole('button', { name: 'Zumachen' })).toBeTruthy();
    await waitFor(() => expect(menuLabels().at(-1)?.['menu.file.new']).toBe('Neuer Ausdruck'));
    expect(screen.getByText('Mein DE')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Eigene Übersetzungen für Deutsch entfernen' }));
    await waitFor(() => expect(menuLabels().at(-1)?.['menu.file.new']).toBe('Neue Regex'));
    expect(screen.getByRole('button', { name: 'Einstellungen schließen' })).toBeTruthy();
    expect(localStorage.getItem('tb-custom-translations')).toBe('{}');
  });

  it('an override that empties a menu label leaves it to the native default', async () => {
    render(<AppRoot />);
    openSettings();
    pick('translation-file', 'en.json', JSON.stringify({ locale: 'en', messages: { 'menu.file.new': '' } }));
    await waitFor(() => expect(notes).toHaveLength(1));
    await waitFor(() => expect(menuLabels().at(-1)).not.toHaveProperty('menu.file.new'));
    expect(Object.keys(menuLabels().at(-1)!)).toHaveLength(41);
  });

  it('refuses a file over 2 MiB before reading it, and a bad file with its reason', async () => {
    render(<AppRoot />);
    openSettings();
    const input = screen.getByTestId('translation-file') as HTMLInputElement;
    const big = new File([new Uint8Array(2_097_153)], 'big.json');
    Object.defineProperty(input, 'files', { value: [big], configurable: true });
    fireEvent.change(input);
    await waitFor(() => expect(notes).toHaveLength(1));
    expect(notes[0]).toEqual({
      title: 'Translation import failed',
      body: 'File is 2048 KB — limit is 2048 KB. Trim it down or split into multiple imports.',
    });
    pick('translation-file', 'es.json', JSON.stringify({ locale: 'es', messages: {} }));
    await waitFor(() => expect(notes).toHaveLength(2));
    expect(notes[1].body).toBe('Unknown locale "es". Supported: en, nl, fr, de.');
    expect(localStorage.getItem('tb-custom-translations')).toBeNull();
    expect(ui().customTranslationsVersion).toBe(0);
  });

  it('exports the current language as a template through the save dialog', async () => {
    act(() => ui().setLocale('nl'));
    render(<AppRoot />);
    openSettings();
    fireEvent.click(screen.getByRole('button', { name: 'Exporteren…' }));
    await waitFor(() => expect(fake.calls.some((c) => c.kind === 'command' && c.name === 'write_file_text')).toBe(true));
    const save = fake.calls.find((c) => c.kind === 'plugin' && c.command === 'save')!;
    expect(save.args).toEqual({ defaultPath: 'tavelbrook-translations-nl.json', filters: [{ name: 'JSON', extensions: ['json'] }] });
    const write = fake.calls.find((c) => c.kind === 'command' && c.name === 'write_file_text')!;
    expect(JSON.parse(String(write.args.contents)).locale).toBe('nl');
  });
});
