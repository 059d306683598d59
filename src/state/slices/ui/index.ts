// Layout, preferences and overlay state of the interface.
import { prefersDark, storeEffects, type ResolvedMode } from '../../effects';
import { readPersisted, readRaw, removeRaw, writePersistedIdle, writePersistedNow } from '../../storage';
import type { SliceCreator } from '../../types';

export type ThemeMode = 'system' | 'light' | 'dark';
export type SidebarMode = 'palette' | 'icon';
export type CanvasLabelMode = 'compact' | 'descriptive';
export type CanvasLayout = 'scroll' | 'wrap';
export type Locale = 'en' | 'nl' | 'fr' | 'de';
export type PanelId = 'ai' | 'inspector' | 'breakdown' | 'test' | 'code' | 'library' | 'help' | 'grep';

export const LOCALES: readonly Locale[] = ['en', 'nl', 'fr', 'de'];
export const PANEL_IDS: readonly PanelId[] = ['ai', 'inspector', 'breakdown', 'test', 'code', 'library', 'help', 'grep'];

export const PANEL_DEFAULT_WIDTHS: Readonly<Record<PanelId, number>> = {
  inspector: 320, breakdown: 440, ai: 360, test: 400, code: 400, library: 340, help: 400, grep: 440,
};
export const PANEL_MIN_WIDTHS: Readonly<Record<PanelId, number>> = {
  inspector: 260, breakdown: 360, ai: 260, test: 260, code: 260, library: 260, help: 260, grep: 260,
};

export interface VscodeContext {
  pattern: string;
  flags: string;
  fileUri: string;
  range: unknown;
}

export interface ContextMenuState {
  nodeId: string;
  x: number;
  y: number;
}

export interface UiSlice {
  themeMode: ThemeMode;
  themeName: string;
  sidebarMode: SidebarMode;
  /** The sidebar mode last chosen, kept apart from what is shown. */
  previousPaletteMode: SidebarMode;
  canvasLabelMode: CanvasLabelMode;
  canvasLayout: CanvasLayout;
  showAnnotations: boolean;
  workspaceVibrancy: number;
  tahoeCorners: boolean;
  locale: Locale;
  customTranslationsVersion: number;
  activePanel: PanelId | null;
  panelWidths: Record<PanelId, number>;
  rightOverlay: string | null;
  aboutOpen: boolean;
  validationError: string | null;
  helpSectionId: string | null;
  aiDescription: string | null;
  aiExplanation: string | null;
  aiConsentGiven: boolean;
  aiConsentPending: boolean;
  vscodeContext: VscodeContext | null;
  dictationLanguageMode: 'auto' | 'fixed';
  dictationLanguageCode: string;
  contextMenu: ContextMenuState | null;
  inlineEditNodeId: string | null;

  setLocale(locale: Locale): void;
  bumpCustomTranslations(): void;
  setThemeMode(mode: ThemeMode): void;
  setThemeName(name: string): void;
  setSidebarMode(mode: SidebarMode): void;
  setCanvasLayout(layout: CanvasLayout): void;
  setShowAnnotations(flag: boolean): void;
  setDictationLanguageMode(mode: 'auto' | 'fixed'): void;
  setDictationLanguageCode(code: string): void;
  setTahoeCorners(flag: boolean): void;
  setValidationError(message: string | null): void;
  setAiDescription(text: string | null): void;
  setAiExplanation(text: string | null): void;
  setVscodeContext(context: VscodeContext | null): void;
  setAiConsentPending(flag: boolean): void;
  setAiConsentGiven(flag: boolean): void;
  openHelpSection(topic: string): void;
  toggleRightOverlay(name: string | null): void;
  openAbout(): void;
  closeAbout(): void;
  setActivePanel(panel: PanelId | null): void;
  toggleActivePanel(panel: PanelId): void;
  setPanelWidth(panel: PanelId, width: number): void;
  togglePanelMaxWidth(panel: PanelId): void;
  openContextMenu(nodeId: string, x: number, y: number): void;
  closeContextMenu(): void;
  openInlineEditor(id: string): void;
  closeInlineEditor(): void;
}

const isBool = (v: unknown): boolean => typeof v === 'boolean';
const isString = (v: unknown): boolean => typeof v === 'string';
const isPanelOrNull = (v: unknown): boolean => v === null || (PANEL_IDS as readonly unknown[]).includes(v);

/** Largest width of a panel: at most 600 and leaving 400 px of window, never below its minimum. */
export function panelMaxWidth(panel: PanelId): number {
  const inner = typeof window !== 'undefined' && typeof window.innerWidth === 'number' ? window.innerWidth - 400 : 600;
  return Math.max(PANEL_MIN_WIDTHS[panel], Math.min(600, inner));
}

function clampWidth(panel: PanelId, width: number): number {
  return Math.max(PANEL_MIN_WIDTHS[panel], Math.min(panelMaxWidth(panel), width));
}

export function resolveThemeMode(mode: ThemeMode): ResolvedMode {
  return mode === 'system' ? (prefersDark() ? 'dark' : 'light') : mode;
}

function themeParameter(): 'light' | 'dark' | null {
  try {
    const value = new URLSearchParams(window.location.search).get('theme');
    return value === 'light' || value === 'dark' ? value : null;
  } catch {
    return null;
  }
}

function initialLocale(): Locale {
  const stored = readPersisted<unknown>('tb-locale', null);
  if ((LOCALES as readonly unknown[]).includes(stored)) return stored as Locale;
  try {
    const browser = (typeof navigator !== 'undefined' ? navigator.language : '').split('-')[0].toLowerCase();
    if ((LOCALES as readonly string[]).includes(browser)) return browser as Locale;
  } catch {
    /* no browser language */
  }
  return 'en';
}

/** Older builds kept the open panel under two other keys. */
function migrateLegacyPanelKeys(): void {
  if (readRaw('tb-active-panel') !== null) return;
  try {
    if (readRaw('tb-right-overlay') === JSON.stringify('grep')) {
      writePersistedNow('tb-active-panel', 'grep');
    } else {
      const tab = readRaw('tb-right-panel-tab');
      if (tab !== null) writePersistedNow('tb-active-panel', JSON.parse(tab));
    }
  } catch {
    /* ignored */
  }
  removeRaw('tb-right-overlay');
  removeRaw('tb-right-panel-tab');
}

function initialPanelWidths(): Record<PanelId, number> {
  const stored = readPersisted<unknown>('tb-panel-widths', null);
  const widths = { ...PANEL_DEFAULT_WIDTHS };
  if (typeof stored === 'object' && stored !== null && !Array.isArray(stored)) {
    for (const panel of PANEL_IDS) {
      const w = (stored as Record<string, unknown>)[panel];
      // Bounded as a drag bounds it: a damaged width must not push the
      // canvas and the panel's own controls out of the window.
      if (typeof w === 'number' && Number.isFinite(w)) widths[panel] = clampWidth(panel, w);
    }
  }
  return widths;
}

function setRootClass(name: string, on: boolean): void {
  try {
    document.documentElement.classList.toggle(name, on);
  } catch {
    /* no document */
  }
}

/** The canvas shows compact labels beside the icon sidebar, descriptive ones beside the palette. */
const labelModeFor = (mode: SidebarMode): CanvasLabelMode => (mode === 'icon' ? 'compact' : 'descriptive');

export const createUiSlice: SliceCreator<UiSlice> = (set, get) => {
  migrateLegacyPanelKeys();
  const sidebarMode: SidebarMode = readPersisted<unknown>('tb-sidebar', null) === 'icon' ? 'icon' : 'palette';
  const storedTheme = readPersisted<unknown>('tb-theme', 'system');
  const vibrancy = readPersisted<unknown>('tb-workspace-vibrancy', 0);
  const persistIdle = <K extends keyof UiSlice>(key: string, field: K, value: UiSlice[K]): void => {
    writePersistedIdle(key, value);
    set({ [field]: value } as Partial<UiSlice>);
  };
  const applyPalette = (name: string, mode: ThemeMode): void => {
    try {
      storeEffects.applyPalette?.(name, resolveThemeMode(mode));
    } catch {
      /* a palette failure leaves the current look */
    }
  };

  return {
    themeMode: themeParameter() ?? (storedTheme === 'light' || storedTheme === 'dark' || storedTheme === 'system' ? storedTheme : 'system'),
    themeName: readPersisted('tb-theme-name', 'default', isString),
    sidebarMode,
    previousPaletteMode: sidebarMode,
    canvasLabelMode: labelModeFor(sidebarMode),
    canvasLayout: readPersisted<unknown>('tb-canvas-layout', 'scroll') === 'wrap' ? 'wrap' : 'scroll',
    showAnnotations: readPersisted('tb-show-annotations', true, isBool),
    workspaceVibrancy: typeof vibrancy === 'number' && Number.isFinite(vibrancy) ? Math.max(0, Math.min(50, vibrancy)) : 0,
    tahoeCorners: readPersisted('tb-tahoe-corners', true, isBool),
    locale: initialLocale(),
    customTranslationsVersion: 0,
    activePanel: readPersisted<PanelId | null>('tb-active-panel', 'ai', isPanelOrNull),
    panelWidths: initialPanelWidths(),
    rightOverlay: null,
    aboutOpen: false,
    validationError: null,
    helpSectionId: null,
    aiDescription: null,
    aiExplanation: null,
    aiConsentGiven: readPersisted('tb-ai-consent', false, isBool),
    aiConsentPending: false,
    vscodeContext: null,
    dictationLanguageMode: readPersisted<unknown>('tb-dictation-language-mode', 'auto') === 'fixed' ? 'fixed' : 'auto',
    dictationLanguageCode: readPersisted('tb-dictation-language-code', 'en', isString),
    contextMenu: null,
    inlineEditNodeId: null,

    setLocale(locale) {
      writePersistedIdle('tb-locale', locale);
      try {
        storeEffects.setCatalogLocale?.(locale);
      } catch {
        /* the catalogue keeps its language */
      }
      set({ locale });
    },
    bumpCustomTranslations() {
      set({ customTranslationsVersion: get().customTranslationsVersion + 1 });
    },
    setThemeMode(mode) {
      writePersistedIdle('tb-theme', mode);
      applyPalette(get().themeName, mode);
      set({ themeMode: mode });
    },
    setThemeName(name) {
      writePersistedIdle('tb-theme-name', name);
      applyPalette(name, get().themeMode);
      set({ themeName: name });
    },
    setSidebarMode(mode) {
      const canvasLabelMode = labelModeFor(mode);
      writePersistedIdle('tb-sidebar', mode);
      writePersistedIdle('tb-canvas-label-mode', canvasLabelMode);
      set({ sidebarMode: mode, previousPaletteMode: mode, canvasLabelMode });
    },
    setCanvasLayout: (layout) => persistIdle('tb-canvas-layout', 'canvasLayout', layout),
    setShowAnnotations: (flag) => persistIdle('tb-show-annotations', 'showAnnotations', flag),
    setDictationLanguageMode: (mode) => persistIdle('tb-dictation-language-mode', 'dictationLanguageMode', mode),
    setDictationLanguageCode: (code) => persistIdle('tb-dictation-language-code', 'dictationLanguageCode', code),
    setTahoeCorners(flag) {
      persistIdle('tb-tahoe-corners', 'tahoeCorners', flag);
      setRootClass('no-tahoe-corners', !flag);
    },
    setValidationError: (message) => set({ validationError: message }),
    setAiDescription: (text) => set({ aiDescription: text }),
    setAiExplanation: (text) => set({ aiExplanation: text }),
    setVscodeContext: (context) => set({ vscodeContext: context }),
    setAiConsentPending: (flag) => set({ aiConsentPending: flag }),
    setAiConsentGiven(flag) {
      writePersistedNow('tb-ai-consent', flag);
      set({ aiConsentGiven: flag });
    },
    openHelpSection(topic) {
      writePersistedIdle('tb-active-panel', 'help');
      set({ helpSectionId: topic, activePanel: 'help' });
    },
    toggleRightOverlay(name) {
      set({ rightOverlay: name === null || name === get().rightOverlay ? null : name });
    },
    openAbout: () => set({ aboutOpen: true }),
    closeAbout: () => set({ aboutOpen: false }),
    setActivePanel: (panel) => persistIdle('tb-active-panel', 'activePanel', panel),
    toggleActivePanel(panel) {
      get().setActivePanel(get().activePanel === panel ? null : panel);
    },
    setPanelWidth(panel, width) {
      const panelWidths = { ...get().panelWidths, [panel]: clampWidth(panel, width) };
      persistIdle('tb-panel-widths', 'panelWidths', panelWidths);
    },
    togglePanelMaxWidth(panel) {
      const max = panelMaxWidth(panel);
      const current = get().panelWidths[panel];
      const width = Math.abs(max - current) < 4 ? PANEL_DEFAULT_WIDTHS[panel] : max;
      persistIdle('tb-panel-widths', 'panelWidths', { ...get().panelWidths, [panel]: width });
    },
    openContextMenu: (nodeId, x, y) => set({ contextMenu: { nodeId, x, y } }),
    closeContextMenu: () => set({ contextMenu: null }),
    openInlineEditor: (id) => set({ inlineEditNodeId: id }),
    closeInlineEditor: () => set({ inlineEditNodeId: null }),
  };
};
