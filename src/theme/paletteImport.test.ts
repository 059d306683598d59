import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { resetShell, stubDarkScheme } from '../shell/testing';
import { useInterfaceStore } from '../state/store';
import { importThemeFromLink } from './paletteImport';

let notes: string[];
beforeEach(() => {
  resetShell();
  stubDarkScheme(false);
  notes = [];
  installFakeNative({
    'notification|is_permission_granted': () => true,
    'notification|notify': (a) => notes.push(`${a.title}: ${a.body}`),
  });
});
afterEach(() => {
  uninstallFakeNative();
  vi.unstubAllGlobals();
  document.documentElement.removeAttribute('style');
});

const b64url = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text))).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const mine = JSON.stringify({ id: 'my-nord', name: 'My Nörd', supports: 'both', light: { '--accent': '#5e81ac' }, dark: {} });

describe('palette links', () => {
  it('installs the palette carried in ?data= and ignores ?url= beside it', async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    await importThemeFromLink(new URL(`tavelbrook://theme?data=${b64url(mine)}&url=https://tavelbrook.app/x.json`));
    expect(fetchMock).not.toHaveBeenCalled();
    expect(useInterfaceStore.getState().themeName).toBe('my-nord');
    expect(notes).toEqual(['Theme installed: My Nörd is now active.']);
  });

  const failures: [string, string, () => void, string][] = [
    ['undecodable data', 'tavelbrook://theme?data=%%%', () => {}, 'Theme import failed: Could not decode the theme payload.'],
    ['no parameter', 'tavelbrook://theme', () => {}, 'Theme import failed: Deep link needs either ?data= or ?url= parameter.'],
    ['a failing address', 'tavelbrook://theme?url=https://tavelbrook.app/t.json',
      () => vi.stubGlobal('fetch', vi.fn(async () => new Response('', { status: 404 }))), 'Theme import failed: Could not fetch theme: HTTP 404'],
    ['a built-in id', `tavelbrook://theme?data=${b64url(JSON.stringify({ id: 'nord', name: 'N', supports: 'both', light: {}, dark: {} }))}`, () => {},
      'Theme import rejected: "nord" matches a bundled theme id. Rename the theme before importing.'],
  ];
  it.each(failures)('%s is told and changes nothing', async (_name, link, setUp, note) => {
    setUp();
    await importThemeFromLink(new URL(link));
    expect(notes).toEqual([note]);
    expect(useInterfaceStore.getState().themeName).toBe('default');
  });

  it('fetches ?url= with the page’s own request', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response(mine)));
    await importThemeFromLink(new URL('tavelbrook://theme?url=https://tavelbrook.app/t.json'));
    expect(useInterfaceStore.getState().themeName).toBe('my-nord');
    expect(document.documentElement.style.getPropertyValue('--accent')).toBe('#5e81ac');
  });
});
