// The General section (desktop program only): start at login, whose state
// is the system's autostart entry, asked for each time the overlay opens.
import { useEffect, useState } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { disable, enable, isEnabled } from '../platform/plugins/autostart';
import { SettingsRow, SettingsSection, Switch } from './controls';

export function GeneralSection() {
  const [launch, setLaunch] = useState(false);

  useEffect(() => {
    let live = true;
    isEnabled().then(
      (on) => {
        if (live) setLaunch(on === true);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  async function toggle() {
    try {
      if (launch) await disable();
      else await enable();
      setLaunch(!launch);
    } catch {
      // The switch stays as it was.
    }
  }

  return (
    <SettingsSection id="settings-general" title={t('ui.settings.general.title')}>
      <SettingsRow
        label={t('ui.settings.general.launch')}
        hint={t('ui.settings.general.launchHint')}
        control={<Switch label={t('ui.settings.general.launchAria')} checked={launch} onChange={() => void toggle()} />}
      />
    </SettingsSection>
  );
}
