// Operating-system notices from the page. Asks for permission the first time;
// outside the desktop program, or when anything fails, nothing is shown.
import { isDesktop } from './native';
import { isPermissionGranted, requestPermission, sendNotification } from './plugins/notification';

export async function notifyUser(title: string, body: string): Promise<void> {
  if (!isDesktop()) return;
  try {
    let granted = await isPermissionGranted();
    if (!granted) granted = (await requestPermission()) === 'granted';
    if (granted) await sendNotification(title, body);
  } catch {
    // A notice that cannot be shown is dropped.
  }
}
