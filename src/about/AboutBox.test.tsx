import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { setCatalogLocale } from '../i18n/catalog';
import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { dispatchNativeEvent } from '../platform/native';
import { relayMenuActions } from '../platform/menuRelay';
import { renderShell, resetShell, stubDarkScheme } from '../shell/testing';
import { useInterfaceStore } from '../state/store';
import { APP_VERSION } from './version';

const notices = {
  generated: '2025-01-01T00:00:00Z',
  licenses: { MIT: { name: 'MIT', text: 'Permission is hereby granted…' } },
  packages: [
    { name: 'react', version: '18.3.1', license: 'MIT', copyright: 'Copyright (c) Meta', repository: '', ecosystem: 'npm', direct: true },
    { name: 'PCRE2', version: '10.42', license: 'BSD-3-Clause', copyright: '', repository: '', ecosystem: 'debian', direct: true },
    { name: 'scheduler', version: '0.23.2', license: 'MIT', copyright: '', repository: '', ecosystem: 'npm', direct: false },
  ],
};

let fetchMock: ReturnType<typeof vi.fn>;
function answer(body: string, init: ResponseInit = {}) {
  fetchMock = vi.fn(async () => new Response(body, init));
  vi.stubGlobal('fetch', fetchMock);
}

beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  answer(JSON.stringify(notices), { headers: { 'content-type': 'application/json' } });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  uninstallFakeNative();
  setCatalogLocale('en');
});

const open = () => act(() => useInterfaceStore.getState().openAbout());
const about = () => screen.getByRole('dialog', { name: 'About TavelBrook' });

describe('About box', () => {
  it('is opened by the menu item and shows name, version and privacy', async () => {
    installFakeNative({ set_menu_strings: () => null });
    const stop = await relayMenuActions();
    renderShell();
    act(() => dispatchNativeEvent('menu-action', 'about'));
    const box = about();
    expect(within(box).getByRole('heading', { name: 'TavelBrook' })).toBeTruthy();
    expect(within(box).getByText('Version 0.0.26')).toBeTruthy();
    expect(within(box).getByText('API keys are stored in your system keyring.')).toBeTruthy();
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(useInterfaceStore.getState().aboutOpen).toBe(false);
    stop();
  });

  it('carries the package version', () => {
    const pkg = JSON.parse(readFileSync(resolve(__dirname, '../../package.json'), 'utf8'));
    expect(APP_VERSION).toBe(pkg.version);
  });

  it('lists direct components, then the transitive ones folded away; the file is asked for once', async () => {
    renderShell();
    open();
    fireEvent.click(screen.getByRole('button', { name: 'View open source licenses' }));
    const list = await screen.findByRole('region', { name: 'Open source license list' });
    await within(list).findByText('react');
    expect(within(list).getByText('Copyright (c) Meta')).toBeTruthy();
    expect(within(list).getAllByText('License text')).toHaveLength(3);
    const folded = within(list).getByText('Other open-source components (1 transitive dependencies)');
    expect(folded.closest('details')!.textContent).toContain('scheduler');
    // PCRE2's licence has no text in the file: its block is empty.
    const pcre = within(list).getByText('PCRE2').closest('li')!;
    expect(pcre.querySelector('pre')!.textContent).toBe('');

    fireEvent.click(screen.getByRole('button', { name: 'Back to about screen' }));
    fireEvent.click(screen.getByRole('button', { name: 'View open source licenses' }));
    await screen.findByText('react');
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(fetchMock.mock.calls[0][0]).toBe('/ThirdPartyNotices.json');
  });

  it('has no transitive block when every component is direct', async () => {
    answer(JSON.stringify({ ...notices, packages: notices.packages.slice(0, 1) }));
    renderShell();
    open();
    fireEvent.click(screen.getByRole('button', { name: 'View open source licenses' }));
    await screen.findByText('react');
    expect(screen.queryByText(/Other open-source components/)).toBeNull();
  });

  const failures: [string, () => void, string][] = [
    ['a missing file', () => answer('nope', { status: 404 }), 'HTTP 404'],
    ['an HTML page in place of the file', () => answer('  <!DOCTYPE html><html></html>', { headers: { 'content-type': 'text/plain' } }),
      'The license file has not been generated yet. Run "npm run build" to generate it.'],
    ['an HTML content type', () => answer('{}', { headers: { 'content-type': 'text/html; charset=utf-8' } }),
      'The license file has not been generated yet. Run "npm run build" to generate it.'],
  ];
  it.each(failures)('shows %s as its message, and the about view still works', async (_name, setUp, message) => {
    setUp();
    renderShell();
    open();
    fireEvent.click(screen.getByRole('button', { name: 'View open source licenses' }));
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    fireEvent.click(screen.getByRole('button', { name: 'Back to about screen' }));
    expect(screen.getByText('Version 0.0.26')).toBeTruthy();
  });
});
