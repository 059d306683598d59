// Offers dictation to the AI panel without loading the recorder: the module
// is fetched on the first press of the microphone button.
import { registerDictation } from '../panels/ai/dictation';

export function registerDictationRecorder(): void {
  registerDictation({
    async startRecording(callbacks, language) {
      const recorder = await import('./recorder');
      return recorder.startRecording(callbacks, language);
    },
  });
}
