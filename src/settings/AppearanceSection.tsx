// The Appearance section: theme mode cards, the colour palette with palette
// import and the list of custom palettes, and the three layout switches.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { useInterfaceStore } from '../state/store';
import type { ThemeMode } from '../state/slices/ui';
import { BUILTIN_PALETTES } from '../theme/builtinPalettes';
import { loadCustomPalettes, removeCustomPalette, resolvePalette } from '../theme/customPalettes';
import { importPaletteFileText } from '../theme/paletteImport';
import type { ThemePalette } from '../theme/palettes';
import { SettingsRow, SettingsSection, Switch } from './controls';
import { createFileReadLatch } from './readFile';

const MODES: { mode: ThemeMode; key: string; image: string }[] = [
  { mode: 'system', key: 'ui.settings.appearance.themeAuto', image: '/theme-auto.png' },
  { mode: 'light', key: 'ui.settings.appearance.themeLight', image: '/theme-light.png' },
  { mode: 'dark', key: 'ui.settings.appearance.themeDark', image: '/theme-dark.png' },
];

function paletteLabel(palette: ThemePalette): string {
  const name = palette.id === 'default' ? t('ui.settings.appearance.defaultThemeName') : palette.name;
  return palette.supports === 'both' ? name : t('ui.settings.appearance.paletteOneMode', { name, mode: palette.supports });
}

export function AppearanceSection() {
  const themeMode = useInterfaceStore((s) => s.themeMode);
  const themeName = useInterfaceStore((s) => s.themeName);
  const tahoeCorners = useInterfaceStore((s) => s.tahoeCorners);
  const canvasLayout = useInterfaceStore((s) => s.canvasLayout);
  const sidebarMode = useInterfaceStore((s) => s.sidebarMode);
  const { setThemeMode, setThemeName, setTahoeCorners, setCanvasLayout, setSidebarMode } = useInterfaceStore.getState();

  const [custom, setCustom] = useState<ThemePalette[]>(() => loadCustomPalettes());
  const picker = useRef<HTMLInputElement>(null);
  const latch = useRef(createFileReadLatch());
  useEffect(() => () => latch.current.cancel(), []);

  const active = resolvePalette(themeName);
  const locked = active.supports !== 'both';
  const selectedMode: ThemeMode = locked ? (active.supports as ThemeMode) : themeMode;
  const activeName = active.id === 'default' ? t('ui.settings.appearance.defaultThemeName') : active.name;

  async function onPick(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const read = await latch.current.read(file);
    if (!read || 'error' in read) return;
    await importPaletteFileText(read.text);
    setCustom(loadCustomPalettes());
  }

  function onRemove(id: string) {
    setCustom(removeCustomPalette(id));
    if (useInterfaceStore.getState().themeName === id) setThemeName('default');
  }

  const themeHint = locked
    ? t('ui.settings.appearance.themeHintLocked', {
        themeName: activeName,
        mode: t(active.supports === 'dark' ? 'ui.settings.appearance.themeDark' : 'ui.settings.appearance.themeLight').toLowerCase(),
      })
    : t('ui.settings.appearance.themeHint');

  return (
    <SettingsSection id="settings-appearance" title={t('ui.settings.appearance.title')} desc={t('ui.settings.appearance.desc')}>
      <SettingsRow label={t('ui.settings.appearance.theme')} hint={themeHint}>
        <div className="theme-cards">
          {MODES.map(({ mode, key, image }) => {
            const label = t(key);
            const disabled = locked && mode !== selectedMode;
            return (
              <button
                key={mode}
                type="button"
                className="theme-card"
                aria-pressed={mode === selectedMode}
                disabled={disabled}
                onClick={() => {
                  if (!locked) setThemeMode(mode);
                }}
              >
                <img className="theme-card-preview" src={image} alt={t('ui.settings.appearance.themePreviewAlt', { label })} draggable={false} />
                <span className="theme-card-label">{label}</span>
              </button>
            );
          })}
        </div>
      </SettingsRow>

      <SettingsRow
        label={t('ui.settings.appearance.palette')}
        hint={t('ui.settings.appearance.paletteHint')}
        control={
          <div className="palette-controls">
            <select
              className="settings-select"
              aria-label={t('ui.settings.appearance.paletteAria')}
              value={active.id}
              onChange={(event) => setThemeName(event.target.value)}
            >
              <optgroup label={t('ui.settings.appearance.paletteBundled')}>
                {BUILTIN_PALETTES.map((p) => (
                  <option key={p.id} value={p.id}>
                    {paletteLabel(p)}
                  </option>
                ))}
              </optgroup>
              {custom.length > 0 && (
                <optgroup label={t('ui.settings.appearance.paletteCustom')}>
                  {custom.map((p) => (
                    <option key={p.id} value={p.id}>
                      {paletteLabel(p)}
                    </option>
                  ))}
                </optgroup>
              )}
            </select>
            <button
              type="button"
              className="settings-button"
              title={t('ui.settings.appearance.importFileTitle')}
              onClick={() => picker.current?.click()}
            >
              {t('ui.settings.appearance.importFile')}
            </button>
            <input ref={picker} type="file" accept="application/json,.json" hidden onChange={onPick} data-testid="palette-file" />
          </div>
        }
      >
        {custom.length > 0 && (
          <div className="settings-note">
            <span className="settings-note-title">{t('ui.settings.appearance.customThemes')}</span>
            <ul className="settings-list">
              {custom.map((p) => (
                <li key={p.id} className="settings-list-item">
                  <span className="settings-list-name">
                    {p.name}
                    {p.id === active.id && <span className="settings-active"> · {t('ui.settings.appearance.paletteActiveSuffix')}</span>}
                  </span>
                  <button
                    type="button"
                    className="link-button"
                    aria-label={t('ui.settings.appearance.removeCustomAria', { name: p.name })}
                    onClick={() => onRemove(p.id)}
                  >
                    {t('ui.settings.appearance.removeCustom')}
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
      </SettingsRow>

      <SettingsRow
        label={t('ui.settings.appearance.tahoe')}
        hint={t('ui.settings.appearance.tahoeHint')}
        control={<Switch label={t('ui.settings.appearance.tahoe')} checked={tahoeCorners} onChange={setTahoeCorners} />}
      />
      <SettingsRow
        label={t('ui.settings.appearance.wrap')}
        hint={t('ui.settings.appearance.wrapHint')}
        control={
          <Switch
            label={t('ui.settings.appearance.wrapAria')}
            checked={canvasLayout === 'wrap'}
            onChange={(on) => setCanvasLayout(on ? 'wrap' : 'scroll')}
          />
        }
      />
      <SettingsRow
        label={t('ui.settings.appearance.compact')}
        hint={t('ui.settings.appearance.compactHint')}
        control={
          <Switch
            label={t('ui.settings.appearance.compactAria')}
            checked={sidebarMode === 'icon'}
            onChange={(on) => setSidebarMode(on ? 'icon' : 'palette')}
          />
        }
      />
    </SettingsSection>
  );
}
