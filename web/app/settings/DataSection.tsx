import { BackupControl } from './BackupControl';
import { ExportControl } from './ExportControl';
import { ImportControl } from './ImportControl';

/** "Данные": the way out of Kov, the ways in, and the copies of a local install. */
export function DataSection() {
  return (
    <div className="flex flex-col gap-3">
      <ExportControl />
      <ImportControl />
      <BackupControl />
    </div>
  );
}
