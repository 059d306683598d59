import { dispatchNativeEvent } from './native';
import { installFakeNative, uninstallFakeNative } from './fakeNative';
import { appMenuEvent, relayMenuActions } from './menuRelay';

function collectAppMenu(): { ids: unknown[]; stop(): void } {
  const ids: unknown[] = [];
  const listener = (e: Event) => ids.push((e as CustomEvent).detail);
  window.addEventListener(appMenuEvent, listener);
  return { ids, stop: () => window.removeEventListener(appMenuEvent, listener) };
}

afterEach(() => uninstallFakeNative());

describe('native menu relay', () => {
  it('re-dispatches every menu-action id as the window event app-menu until stopped', async () => {
    installFakeNative();
    const seen = collectAppMenu();
    const stop = await relayMenuActions();
    dispatchNativeEvent('menu-action', 'panel_code');
    dispatchNativeEvent('menu-action', 'theme_dark');
    stop();
    dispatchNativeEvent('menu-action', 'help');
    seen.stop();
    expect(seen.ids).toEqual(['panel_code', 'theme_dark']);
  });

  it('does not subscribe outside the desktop program', async () => {
    const seen = collectAppMenu();
    await relayMenuActions();
    dispatchNativeEvent('menu-action', 'panel_code');
    seen.stop();
    expect(seen.ids).toEqual([]);
  });
});
