// The frame's state: theme mode, open panel and its width, the open overlay,
// the sidebar mode and the language. Field and action names are those of the
// interface store's ui slice, so panels can move onto it unchanged.
import { create } from 'zustand';
import { isLocale, setCatalogLocale, type Locale } from '../i18n/catalog';
import { isThemeMode, resolveThemeMode, setDocumentTheme, themeParameter, type ThemeMode } from '../theme/themeMode';
import { clampPanelWidth, isPanelId, panelDefaultWidth, panelIds, panelMaxWidth, type PanelId } from './panels';
import { readStored, writeStored } from './pageStorage';

export type SidebarMode = 'palette' | 'icon';
export type RightOverlay = 'settings' | null;

export interface ShellState {
  themeMode: ThemeMode;
  activePanel: PanelId | null;
  panelWidths: Record<PanelId, number>;
  rightOverlay: RightOverlay;
  sidebarMode: SidebarMode;
  locale: Locale;
  customTranslationsVersion: number;

  setThemeMode(mode: ThemeMode): void;
  setActivePanel(panel: PanelId | null): void;
  toggleActivePanel(panel: PanelId): void;
  setPanelWidth(panel: PanelId, width: number): void;
  togglePanelMaxWidth(panel: PanelId): void;
  toggleRightOverlay(name: RightOverlay): void;
  setSidebarMode(mode: SidebarMode): void;
  setLocale(locale: Locale): void;
}

function windowWidth(): number | null {
  return typeof window === 'undefined' ? null : window.innerWidth;
}

function initialLocale(): Locale {
  const stored = readStored<unknown>('tb-locale', null);
  if (isLocale(stored)) return stored;
  const browser = typeof navigator !== 'undefined' ? (navigator.language ?? '').split('-')[0].toLowerCase() : '';
  return isLocale(browser) ? browser : 'en';
}

function initialPanelWidths(): Record<PanelId, number> {
  const stored = readStored<Record<string, unknown> | null>('tb-panel-widths', null);
  const widths = { ...panelDefaultWidth };
  if (stored && typeof stored === 'object') {
    for (const id of panelIds) {
      const w = stored[id];
      if (typeof w === 'number' && Number.isFinite(w)) widths[id] = w;
    }
  }
  return widths;
}

function initialState() {
  const storedMode = readStored<unknown>('tb-theme', 'system');
  const storedPanel = readStored<unknown>('tb-active-panel', 'ai');
  return {
    themeMode: themeParameter() ?? (isThemeMode(storedMode) ? storedMode : 'system'),
    activePanel: storedPanel === null ? null : isPanelId(storedPanel) ? storedPanel : 'ai',
    panelWidths: initialPanelWidths(),
    rightOverlay: null,
    sidebarMode: readStored<unknown>('tb-sidebar', 'palette') === 'icon' ? 'icon' : 'palette',
    locale: initialLocale(),
    customTranslationsVersion: 0,
  } satisfies Partial<ShellState>;
}

export function createShellStore() {
  return create<ShellState>()((set, get) => ({
    ...initialState(),

    setThemeMode(mode) {
      writeStored('tb-theme', mode);
      setDocumentTheme(resolveThemeMode(mode));
      set({ themeMode: mode });
    },
    setActivePanel(panel) {
      writeStored('tb-active-panel', panel);
      set({ activePanel: panel });
    },
    toggleActivePanel(panel) {
      get().setActivePanel(get().activePanel === panel ? null : panel);
    },
    setPanelWidth(panel, width) {
      const panelWidths = { ...get().panelWidths, [panel]: clampPanelWidth(panel, width, windowWidth()) };
      writeStored('tb-panel-widths', panelWidths);
      set({ panelWidths });
    },
    togglePanelMaxWidth(panel) {
      const max = panelMaxWidth(panel, windowWidth());
      const atMax = Math.abs(max - get().panelWidths[panel]) < 4;
      get().setPanelWidth(panel, atMax ? panelDefaultWidth[panel] : max);
    },
    toggleRightOverlay(name) {
      const open = get().rightOverlay;
      set({ rightOverlay: name === null || name === open ? null : name });
    },
    setSidebarMode(mode) {
      writeStored('tb-sidebar', mode);
      set({ sidebarMode: mode });
    },
    setLocale(locale) {
      writeStored('tb-locale', locale);
      setCatalogLocale(locale);
      set({ locale });
    },
  }));
}

export const useShellStore = createShellStore();
