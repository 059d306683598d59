// What each native menu item does inside the page. Items whose feature is
// not on the page yet (or whose marked element is absent) do nothing, as do
// unknown ids.
import { openExternal } from '../platform/plugins/shell';
import { modalOpen } from '../settings/Modal';
import { chooseAndImportLibraryFile, exportLibrary } from '../library/transfer';
import type { InterfaceState } from '../state/store';
import { useInterfaceStore } from '../state/store';
import type { PanelId } from './panels';

type Action = (shell: InterfaceState) => void;

function press(selector: string): Action {
  return () => {
    const el = document.querySelector<HTMLElement>(selector);
    el?.click();
  };
}

function focusPattern(select: boolean): Action {
  return () => {
    const field = document.querySelector<HTMLTextAreaElement>('.regex-textarea');
    if (!field) return;
    field.focus();
    if (select) field.select();
  };
}

function zoom(detail: 'in' | 'out' | 'reset'): Action {
  return () => window.dispatchEvent(new CustomEvent('canvas-zoom', { detail }));
}

function toggle(panel: PanelId): Action {
  return (shell) => shell.toggleActivePanel(panel);
}

function helpSection(topic: string): Action {
  return (shell) => shell.openHelpSection(topic);
}

export const NEW_ISSUE_URL = 'https://github.com/tavelbrook/tavelbrook/issues/new';

const reportIssue: Action = () => openExternal(NEW_ISSUE_URL);
const library = () => useInterfaceStore.getState();

export const menuActionTable: Record<string, Action> = {
  new_pattern: (s) => s.saveCurrentPattern(),
  import_patterns: () => chooseAndImportLibraryFile(library),
  export_patterns: () => void exportLibrary('snippetlab', library),
  settings: (s) => s.toggleRightOverlay('settings'),
  help: (s) => s.setActivePanel('help'),
  grep_files: (s) => s.setActivePanel('grep'),
  export_png: press('[data-export-png]'),
  export_svg: press('[data-export-svg]'),
  copy_regex: press('[data-copy-regex]'),
  copy_deep_link: press('[data-copy-deep-link]'),
  find: focusPattern(false),
  focus_input: focusPattern(true),
  zoom_canvas_in: zoom('in'),
  zoom_canvas_out: zoom('out'),
  zoom_canvas_reset: zoom('reset'),
  toggle_wrap: (s) => s.setCanvasLayout(s.canvasLayout === 'wrap' ? 'scroll' : 'wrap'),
  toggle_palette: (s) => s.setSidebarMode(s.sidebarMode === 'palette' ? 'icon' : 'palette'),
  panel_ai: toggle('ai'),
  panel_inspector: toggle('inspector'),
  toggle_inspector: toggle('inspector'),
  panel_breakdown: toggle('breakdown'),
  panel_test: toggle('test'),
  panel_code: toggle('code'),
  panel_library: toggle('library'),
  panel_help: toggle('help'),
  panel_grep: toggle('grep'),
  panel_close: (s) => s.setActivePanel(null),
  theme_auto: (s) => s.setThemeMode('system'),
  theme_light: (s) => s.setThemeMode('light'),
  theme_dark: (s) => s.setThemeMode('dark'),
  keyboard_shortcuts: helpSection('shortcuts'),
  help_flags: helpSection('flags'),
  help_tips: helpSection('tips'),
  help_search: helpSection('search'),
  about: (s) => s.openAbout(),
  report_issue: reportIssue,
  toggle_ai_labels: (s) => s.setShowAnnotations(!s.showAnnotations),
};

// What a menu item may still do while a modal dialog holds the keyboard: its
// accelerators reach the menu bar whatever the page is showing, and the
// others would change the library, the panels or the canvas behind it.
const WHILE_MODAL: ReadonlySet<string> = new Set(['theme_auto', 'theme_light', 'theme_dark', 'report_issue']);

export function runMenuAction(id: string, shell: InterfaceState): void {
  const action = Object.prototype.hasOwnProperty.call(menuActionTable, id) ? menuActionTable[id] : undefined;
  if (!action) return;
  // Settings closes itself with its own key, as it opened.
  const closesItself = id === 'settings' && shell.rightOverlay === 'settings';
  if (modalOpen() && !WHILE_MODAL.has(id) && !closesItself) return;
  action(shell);
}
