// Sends the native menu bar its labels in the interface's language.
import { invoke, isDesktop } from '../platform/native';
import { currentCatalogs, type Locale } from './catalog';

export const menuLabelKeys = [
  'menu.app.title', 'menu.app.about', 'menu.app.settings',
  'menu.file.title', 'menu.file.new', 'menu.file.grep', 'menu.file.import', 'menu.file.export',
  'menu.file.exportPng', 'menu.file.exportSvg',
  'menu.edit.title', 'menu.edit.copyRegex', 'menu.edit.copyDeepLink', 'menu.edit.find', 'menu.edit.focusInput',
  'menu.view.title', 'menu.view.panelAi', 'menu.view.panelInspector', 'menu.view.panelBreakdown',
  'menu.view.panelTest', 'menu.view.panelCode', 'menu.view.panelLibrary', 'menu.view.panelHelp',
  'menu.view.panelGrep', 'menu.view.panelClose', 'menu.view.zoomIn', 'menu.view.zoomOut', 'menu.view.zoomReset',
  'menu.view.togglePalette', 'menu.view.themeAuto', 'menu.view.themeLight', 'menu.view.themeDark',
  'menu.view.toggleAiLabels', 'menu.view.toggleWrap',
  'menu.window.title',
  'menu.help.title', 'menu.help.search', 'menu.help.syntax', 'menu.help.flags', 'menu.help.shortcuts',
  'menu.help.tips', 'menu.help.reportIssue',
] as const;

/**
 * Labels go as written in the catalog; keys without a text keep the native
 * default. The language goes along for the standard items (Copy, Quit, ...),
 * which carry the platform's own texts in that language.
 */
export async function syncMenuStrings(locale: Locale): Promise<void> {
  if (!isDesktop()) return;
  const catalog = currentCatalogs[locale];
  if (!catalog) return;
  const strings: Record<string, string> = {};
  for (const key of menuLabelKeys) {
    const text = catalog[key];
    if (typeof text === 'string' && text !== '') strings[key] = text;
  }
  try {
    await invoke('set_menu_strings', { strings, language: locale });
  } catch {
    // The menu keeps its previous labels.
  }
}
