export * from './entities';
export * from './mood';
export * from './plural';
